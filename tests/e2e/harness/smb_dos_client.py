# A client of the board's share that speaks as a DOS PC's redirector does
# (SMB1): it opens files asking for a batch oplock, reads and writes through
# the handle it holds, and takes byte-range locks with LOCKING_ANDX, the
# request a DOS program's record lock (INT 21h function 5Ch) becomes on the
# wire. Python's impacket builds the packets.
#
#     smb_dos_client.py PORT SHARE
#
# One command a line on standard input, one answer a line on standard output:
#     open NAME              ok FID OPLOCK (0 none, 1 exclusive, 2 batch, 3 level II)
#     read FID OFFSET COUNT  ok HEX
#     write FID OFFSET HEX   ok
#     lock FID START LENGTH shared|exclusive   ok | refused STATUS
#     unlock FID START LENGTH                  ok | refused STATUS
#     breaks                 ok N (oplock breaks the server has sent so far; each
#                            is answered at once by letting the oplock go)
#     close FID              ok
# A request the server refuses answers "refused STATUS"; the client goes on.
import os
import select
import struct
import sys

from impacket import nt_errors, smb
from impacket.smb import (SMB, NewSMBPacket, SMBCommand, SMBNtCreateAndX_Data,
                          SMBNtCreateAndX_Parameters, SMBNtCreateAndXResponse_Parameters,
                          SMBReadAndX_Parameters, SMBReadAndXResponse_Parameters,
                          SMBWriteAndX_Parameters)

LOCKING_ANDX_SHARED_LOCK = 0x01
LOCKING_ANDX_OPLOCK_RELEASE = 0x02
LOCKING_ANDX_LARGE_FILES = 0x10
NTCREATEX_FLAGS_REQUEST_OPLOCK = 0x02
NTCREATEX_FLAGS_REQUEST_BATCH_OPLOCK = 0x04


class Refused(Exception):
    pass


class Client:
    def __init__(self, port, share):
        # Named by its address: no NetBIOS name is looked up.
        self.session = SMB('127.0.0.1', '127.0.0.1', sess_port=port)
        self.session.login('', '')
        self.tid = self.session.tree_connect_andx('\\\\127.0.0.1\\' + share)
        self.breaks = 0

    def packet(self, command):
        packet = NewSMBPacket()
        packet['Tid'] = self.tid
        packet.addCommand(command)
        return packet

    def exchange(self, command, packet=None):
        self.session.sendSMB(packet or self.packet(command))
        while True:
            answer = self.session.recvSMB()
            if not answer['Flags1'] & SMB.FLAGS1_REPLY:
                self.answer_break(answer)
                continue
            if answer['Command'] != command.command:
                continue
            status = (answer['ErrorCode'] << 16) | (answer['_reserved'] << 8) | answer['ErrorClass']
            if status != 0:
                raise Refused(nt_errors.ERROR_MESSAGES.get(status, ('0x%08x' % status,))[0])
            return answer

    def answer_break(self, request):
        # The server's own request: an oplock break. The client keeps no
        # cache, so it has nothing to write back: it lets the oplock go at
        # once, as a redirector does once it has written back what it held.
        self.breaks += 1
        fid = struct.unpack_from('<H', SMBCommand(request['Data'][0])['Parameters'], 4)[0]
        command = SMBCommand(SMB.SMB_COM_LOCKING_ANDX)
        command['Parameters'] = struct.pack('<BBHHBBLHH', 0xff, 0, 0, fid, LOCKING_ANDX_OPLOCK_RELEASE,
                                            0, 0, 0, 0)
        command['Data'] = b''
        self.session.sendSMB(self.packet(command))  # answered by nothing

    def open(self, name):
        command = SMBCommand(SMB.SMB_COM_NT_CREATE_ANDX)
        command['Parameters'] = SMBNtCreateAndX_Parameters()
        command['Data'] = SMBNtCreateAndX_Data(flags=self.session.get_flags()[1])
        unicode = self.session.get_flags()[1] & SMB.FLAGS2_UNICODE
        encoded = name.encode('utf-16le') if unicode else name.encode('ascii')
        command['Parameters']['FileNameLength'] = len(encoded)
        command['Parameters']['CreateFlags'] = (NTCREATEX_FLAGS_REQUEST_OPLOCK |
                                                NTCREATEX_FLAGS_REQUEST_BATCH_OPLOCK)
        command['Parameters']['AccessMask'] = 0x2019f  # read and write
        command['Parameters']['CreateOptions'] = 0x40  # not a directory
        command['Parameters']['ShareAccess'] = 3  # others may read and write
        command['Parameters']['Disposition'] = 1  # open an existing file
        command['Data']['FileName'] = encoded
        if unicode:
            command['Data']['Pad'] = 0
        answer = self.exchange(command)
        parameters = SMBNtCreateAndXResponse_Parameters(SMBCommand(answer['Data'][0])['Parameters'])
        return '%d %d' % (parameters['Fid'], parameters['OplockLevel'])

    def read(self, fid, offset, count):
        command = SMBCommand(SMB.SMB_COM_READ_ANDX)
        command['Parameters'] = SMBReadAndX_Parameters()
        command['Parameters']['Fid'] = fid
        command['Parameters']['Offset'] = offset
        command['Parameters']['MaxCount'] = count
        answer = self.exchange(command)
        parameters = SMBReadAndXResponse_Parameters(SMBCommand(answer['Data'][0])['Parameters'])
        start = parameters['DataOffset']
        return answer.getData()[start:start + parameters['DataCount']].hex()

    def write(self, fid, offset, data):
        command = SMBCommand(SMB.SMB_COM_WRITE_ANDX)
        command['Parameters'] = SMBWriteAndX_Parameters()
        command['Parameters']['Fid'] = fid
        command['Parameters']['Offset'] = offset
        command['Parameters']['WriteMode'] = 1  # write through
        command['Parameters']['Remaining'] = len(data)
        command['Parameters']['DataLength'] = len(data)
        packet = self.packet(command)
        command['Parameters']['DataOffset'] = len(packet)  # the header and the parameters
        command['Data'] = data
        self.exchange(command, packet)
        return ''

    def locking(self, fid, start, length, kind, unlock):
        command = SMBCommand(SMB.SMB_COM_LOCKING_ANDX)
        lock_type = LOCKING_ANDX_LARGE_FILES | (LOCKING_ANDX_SHARED_LOCK if kind == 'shared' else 0)
        # No timeout: a lock held elsewhere is refused at once, never waited for.
        command['Parameters'] = struct.pack('<BBHHBBLHH', 0xff, 0, 0, fid, lock_type, 0, 0,
                                            1 if unlock else 0, 0 if unlock else 1)
        # The lock's owner is the process id that every request carries.
        command['Data'] = struct.pack('<HHLLLL', os.getpid() & 0xffff, 0, start >> 32, start & 0xffffffff, length >> 32,
                                      length & 0xffffffff)
        self.exchange(command)
        return ''

    def echo(self):
        command = SMBCommand(SMB.SMB_COM_ECHO)
        command['Parameters'] = struct.pack('<H', 1)
        command['Data'] = b'\0'
        self.exchange(command)
        return '%d' % self.breaks

    def close(self, fid):
        command = SMBCommand(SMB.SMB_COM_CLOSE)
        command['Parameters'] = struct.pack('<HL', fid, 0)
        command['Data'] = b''
        self.exchange(command)
        return ''


def answer(client, words):
    verb = words[0]
    if verb == 'open':
        return client.open(words[1])
    if verb == 'read':
        return client.read(int(words[1]), int(words[2]), int(words[3]))
    if verb == 'write':
        return client.write(int(words[1]), int(words[2]), bytes.fromhex(words[3]))
    if verb in ('lock', 'unlock'):
        kind = words[4] if len(words) > 4 else 'exclusive'
        return client.locking(int(words[1]), int(words[2]), int(words[3]), kind, verb == 'unlock')
    if verb == 'breaks':
        return client.echo()
    if verb == 'close':
        return client.close(int(words[1]))
    raise Refused('unknown command ' + verb)


def main():
    client = Client(int(sys.argv[1]), sys.argv[2])
    print('ready', flush=True)
    pending = b''
    while True:
        # Breaks that come while no request waits are answered as they come.
        while b'\n' not in pending:
            ready, _, _ = select.select([0, client.session.get_socket()], [], [])
            if 0 in ready:
                more = os.read(0, 4096)
                if not more:
                    return
                pending += more
            elif ready:
                client.answer_break(client.session.recvSMB())
        line, _, pending = pending.partition(b'\n')
        words = line.decode().split()
        if not words:
            continue
        try:
            print(('ok ' + answer(client, words)).rstrip(), flush=True)
        except (Refused, smb.SessionError) as refusal:
            print('refused %s' % refusal, flush=True)


if __name__ == '__main__':
    main()
