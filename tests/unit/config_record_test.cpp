// The configuration record: the default record byte by byte, the directory
// defaults, the fill operations and the field accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Zeros(std::size_t count) {
    return Bytes(count, 0);
}

// The cast to unsigned comes first so that the shifts are well defined for negative values. The
// low byte goes first whatever the host's own byte order: -2 becomes FE FF FF FF.
Bytes Le(std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// A counted text field as a freshly zeroed record holds it.
Bytes Counted(std::string_view text, std::size_t capacity) {
    // One byte more than the capacity, for the length byte in front. Counted("Q.", 12) is 13
    // bytes: 2, the two characters, then ten zeros. The text must fit the capacity, since nothing
    // here cuts it.
    Bytes field(capacity + 1, 0);
    field[0] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        field[1 + i] = static_cast<std::uint8_t>(text[i]);
    }
    return field;
}

// One row of the expected record. The size of expected doubles as the width of the field, so the
// walk over the table works out from it where the next row has to start.
struct FieldBytes {
    std::size_t offset;
    Bytes expected; // empty: the presetText field, checked on its own
};

// The whole default record in file order, for HomeDirectory C:\BBS\, a colour
// display and more than two drives. The rows run without a gap from byte 0
// to byte 1878, so every byte is checked.
std::vector<FieldBytes> DefaultRecordRows() {
    // A row's offset plus its byte count must equal the next row's offset. The row at 253 holds 25
    // characters and a length byte, 26 in all, so the next one starts at 279. A field that changes
    // its width moves every row after it.
    return {
        {0, Zeros(88)},
        {88, {0x01}},
        {89, {0x19, 0x00, 0x00, 0x00}},
        {93, Le(10)},
        {97, Zeros(156)},
        {253, Counted("(999) 999-9999", 25)},
        {279, Counted("\xCD\xCD>", 20)},
        {300, Counted("==>", 20)},
        {321, Zeros(41)},
        {362, Counted("Q.", 12)},
        {375, {0x00}},
        {376, {0x01}},
        {377, Zeros(336)},
        {713, {}},
        {725, {0x00}},
        {726, Counted("C:\\BBS\\MESSAGES\\", 40)},
        {767, Counted("C:\\BBS\\LIBRARY\\", 40)},
        {808, Counted("C:\\BBS\\FILES\\", 40)},
        {849, Le(1)},
        {853, {0xF4, 0x01, 0x00, 0x00}},
        {857, Zeros(250)},
        {1107, Le(0)},
        {1111, Le(1)},
        {1115, {0x3F, 0x42, 0x0F, 0x00}},
        {1119, Zeros(4)},
        {1123, Le(30)},
        {1127, Le(1)},
        {1131, Le(15)},
        {1135, Zeros(8)},
        {1143, Counted("GUEST", 20)},
        {1164, Le(1)},
        {1168, Zeros(125)},
        {1293, Le(1)},
        {1297, Le(300)},
        {1301, Counted("D", 1)},
        {1303, Counted("+++", 20)},
        {1324, Le(100)},
        {1328, Le(500)},
        {1332, Counted("OK", 20)},
        {1353, Counted("ERROR", 20)},
        {1374, Counted("RING", 20)},
        {1395, Counted("NO CARRIER", 20)},
        {1416, Counted("CONNECT", 20)},
        {1437, Counted("CONNECT 1200", 20)},
        {1458, Counted("CONNECT 2400", 20)},
        {1479, Counted("CONNECT 4800", 20)},
        {1500, Counted("CONNECT 9600", 20)},
        {1521, Counted("CONNECT 19200", 20)},
        {1542, Counted("ATE0V1", 20)},
        {1563, Counted("ATH1", 20)},
        {1584, Counted("ATH0", 20)},
        {1605, Counted("AT&C1&D2M0X4S7=20", 40)},
        {1646, Counted("ATE1M1S7=30", 40)},
        {1687, Counted("ATS0=1", 20)},
        {1708, Counted("ATS0=0", 20)},
        {1729, Counted("CONNECT 14400", 20)},
        {1750, Counted("CONNECT 38400", 20)},
        {1771, {0x2C, 0x01, 0x00, 0x00, 0xB0, 0x04, 0x00, 0x00, 0x60, 0x09, 0x00,
                0x00, 0xC0, 0x12, 0x00, 0x00, 0x80, 0x25, 0x00, 0x00, 0x40, 0x38,
                0x00, 0x00, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x96, 0x00, 0x00}},
        {1803, Zeros(76)},
    };
}

// Must agree with the row that has empty expected bytes in the table above.
constexpr std::size_t kPresetTextOffset = 713;
// The length byte and eleven characters, which puts the next row at 713 + 12 = 725.
constexpr std::size_t kPresetTextFieldSize = 12;

// Copies the bytes out, so later changes to the record don't alter the result. The range must lie
// inside the record, as the iterators are not checked.
Bytes Slice(const ConfigRecord& record, std::size_t offset, std::size_t size) {
    return Bytes(record.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 record.bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

// The offset is that of the length byte, with the text starting one byte later. The length is
// taken as it stands, without the cap that FileDirectory and GuestName apply, so use this only on
// fields whose length byte is valid.
std::string TextField(const ConfigRecord& record, std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(&record.bytes[offset + 1]),
                       record.bytes[offset]);
}

// The defaults are made for a colour display, HomeDirectory C:\BBS\ and 26
// drives unless a test says otherwise.
class ConfigRecordTest : public ::testing::Test {
  protected:
    // configState is shared by all tests and several write straight into its bytes, so it is reset
    // on both sides of each test.
    void SetUp() override { ResetConfigState(); }
    void TearDown() override { ResetConfigState(); }

    // Reads the three members at the time of the call. A test changes a member first and then
    // calls this, again for each new value.
    void StoreConfigDefaults() {
        configState.configRecord = DefaultConfigRecord(colourDisplay_, homeDirectory_, drives_);
    }

    bool colourDisplay_ = true;
    CountedString<40> homeDirectory_ = "C:\\BBS\\";
    std::uint8_t drives_ = 26;
};

TEST_F(ConfigRecordTest, DefaultRecordHoldsEveryFieldAtItsOffset) {
    // Bytes a record of the board's other programs left behind must not
    // survive: the defaults start from a zeroed record.
    configState.configRecord.bytes.fill(0xAA);
    StoreConfigDefaults();

    // Where the rows so far end, and so the offset the next row must have.
    std::size_t position = 0;
    for (const FieldBytes& row : DefaultRecordRows()) {
        SCOPED_TRACE("offset " + std::to_string(row.offset));
        // An assertion that stops the test, because after one wrong offset the later comparisons
        // would only repeat the same mistake.
        ASSERT_EQ(row.offset, position) << "the table has a gap or an overlap";
        // An empty row has no size to add, so the walk steps over the field by its fixed width.
        // Its content is left to the next test.
        if (row.expected.empty()) {
            position += kPresetTextFieldSize;
            continue;
        }
        EXPECT_EQ(Slice(configState.configRecord, row.offset, row.expected.size()), row.expected);
        position += row.expected.size();
    }
    // The last row starts at 1803 and has 76 bytes, so the walk ends at 1879. A record that grew
    // without a new row would show up here.
    EXPECT_EQ(position, kConfigRecordSize);
}

TEST_F(ConfigRecordTest, PresetTextIsFivePrintableCharactersAndZeros) {
    StoreConfigDefaults();
    Bytes field = Slice(configState.configRecord, kPresetTextOffset, kPresetTextFieldSize);
    // The text itself is not pinned down, only its length, the printable range 32 to 126 and the
    // zeros behind it.
    ASSERT_EQ(field[0], 5);
    for (std::size_t i = 1; i <= 5; ++i) {
        EXPECT_GE(field[i], 32);
        EXPECT_LE(field[i], 126);
    }
    for (std::size_t i = 6; i < kPresetTextFieldSize; ++i) {
        EXPECT_EQ(field[i], 0) << "byte " << i;
    }
}

TEST_F(ConfigRecordTest, MonochromeDisplayChangesOnlyColourDisplay) {
    StoreConfigDefaults();
    // A copy, because the next StoreConfigDefaults overwrites the shared record.
    ConfigRecord colour = configState.configRecord;

    colourDisplay_ = false;
    StoreConfigDefaults();
    EXPECT_EQ(configState.configRecord.bytes[88], 0);
    // With the one expected difference put back, comparing the whole arrays proves that no other
    // byte depends on the display.
    configState.configRecord.bytes[88] = 1;
    EXPECT_EQ(configState.configRecord.bytes, colour.bytes);
}

TEST_F(ConfigRecordTest, DirectoryDefaultsFollowTheDriveCount) {
    struct Case {
        std::uint8_t drives;
        const char* messages;
        const char* library;
        const char* files;
    };
    // The counts 2 and 3 lie on either side of the change from bare drive letters to directories
    // below the home directory.
    const Case cases[] = {
        {1, "B:", "A:", "B:"},
        {2, "B:", "A:", "B:"},
        {3, "C:\\BBS\\MESSAGES\\", "C:\\BBS\\LIBRARY\\", "C:\\BBS\\FILES\\"},
        {26, "C:\\BBS\\MESSAGES\\", "C:\\BBS\\LIBRARY\\", "C:\\BBS\\FILES\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("drives " + std::to_string(c.drives));
        drives_ = c.drives;
        StoreConfigDefaults();
        EXPECT_EQ(TextField(configState.configRecord, 726), c.messages);
        EXPECT_EQ(TextField(configState.configRecord, 767), c.library);
        EXPECT_EQ(TextField(configState.configRecord, 808), c.files);
        // The accessor must give the same text as the raw field at 808.
        EXPECT_EQ(FileDirectory(configState.configRecord), c.files);
    }
}

TEST_F(ConfigRecordTest, BoardsOwnLongHomeDirectoryIsCutToTheFieldCapacity) {
    const std::string home = "C:\\BULLETIN\\BOARD\\DATA\\VANTRELL\\AB\\";
    // The cut texts below hold only for a home directory of exactly 35 characters, which leaves
    // five of the 40 for the name.
    ASSERT_EQ(home.size(), 35u);
    homeDirectory_ = home;
    StoreConfigDefaults();

    // HomeDirectory + "MESSAGES\" is 44 characters: the last four go.
    EXPECT_EQ(TextField(configState.configRecord, 726), home + "MESSA");
    // "LIBRARY\" makes 43 characters, so three are lost. "FILES\" makes 41, so only its closing
    // backslash goes.
    EXPECT_EQ(TextField(configState.configRecord, 767), home + "LIBRA");
    EXPECT_EQ(TextField(configState.configRecord, 808), home + "FILES");
}

TEST_F(ConfigRecordTest, SetBitRateDefaultFillsOnlyZeroEntries) {
    // Only the third entry is zero and gets its default, 2400. The values 1234 and -5 show that
    // any other number is kept, even an odd or negative one.
    const std::int32_t stored[8] = {300, 1200, 0, 4800, 1234, -5, 19200, 38400};
    for (int i = 0; i < 8; ++i) {
        StoreInt32(configState.configRecord, 1771 + 4 * static_cast<std::size_t>(i), stored[i]);
    }
    FillBitRateDefaults();

    const std::int32_t expected[8] = {300, 1200, 2400, 4800, 1234, -5, 19200, 38400};
    for (int i = 0; i < 8; ++i) {
        // BitRate counts its entries from 1, while the arrays here count from 0.
        EXPECT_EQ(BitRate(configState.configRecord, i + 1), expected[i]) << "entry " << i + 1;
    }
}

TEST_F(ConfigRecordTest, SetBitRateDefaultIgnoresIndexesOutsideTheTable) {
    ConfigRecord before = configState.configRecord;
    SetBitRateDefault(0, 300);
    SetBitRateDefault(9, 300);
    EXPECT_EQ(configState.configRecord.bytes, before.bytes);

    // Entry 8 is the last valid index and still zero after SetUp, so it takes the value. It lies
    // at 1771 + 4 * 7 = 1799.
    SetBitRateDefault(8, 57600);
    EXPECT_EQ(Slice(configState.configRecord, 1799, 4), Le(57600));
    // The entry is no longer zero, so this second call must leave 57600 in place.
    SetBitRateDefault(8, 300);
    EXPECT_EQ(BitRate(configState.configRecord, 8), 57600);
    // Reading outside entries 1 to 8 gives 0 instead of bytes from a neighbouring field.
    EXPECT_EQ(BitRate(configState.configRecord, 0), 0);
    EXPECT_EQ(BitRate(configState.configRecord, 9), 0);
}

TEST_F(ConfigRecordTest, FillGuestNameDefaultTakesOnlyAZeroLengthAsEmpty) {
    struct Case {
        Bytes stored; // the field as found
        Bytes expected;
    };
    // A single blank has length 1, so it counts as a name and stays.
    Bytes blank = Counted(" ", 20);
    // An empty name whose old characters are still there: only the counted
    // characters are replaced.
    Bytes stale = Counted("", 20);
    for (std::size_t i = 1; i < stale.size(); ++i) {
        stale[i] = 'x';
    }
    // Expected are the length 5 and GUEST over the first five characters, with the other fifteen
    // still 'x'. A fill that cleared the whole field would fail here.
    Bytes staleFilled = stale;
    staleFilled[0] = 5;
    std::string_view guest = "GUEST";
    for (std::size_t i = 0; i < guest.size(); ++i) {
        staleFilled[1 + i] = static_cast<std::uint8_t>(guest[i]);
    }
    const Case cases[] = {
        {Counted("", 20), Counted("GUEST", 20)},
        {blank, blank},
        {Counted("SYSOP", 20), Counted("SYSOP", 20)},
        {stale, staleFilled},
    };
    for (const Case& c : cases) {
        ResetConfigState();
        // Writes the 21 bytes from 1143 to 1163, stopping just before the field at 1164.
        std::copy(c.stored.begin(), c.stored.end(), configState.configRecord.bytes.begin() + 1143);
        FillGuestNameDefault();
        EXPECT_EQ(Slice(configState.configRecord, 1143, 21), c.expected);
    }
}

TEST_F(ConfigRecordTest, AccessorsReadLittleEndianFields) {
    StoreInt32(configState.configRecord, 853, -2);
    // Checks the raw bytes before the accessor, so that a store and a read with the same wrong
    // byte order could not hide each other.
    EXPECT_EQ(Slice(configState.configRecord, 853, 4), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(MaxListEntries(configState.configRecord), -2);

    configState.configRecord.bytes[1164] = 0x04;
    configState.configRecord.bytes[1165] = 0x01;
    // 4 + 1 * 256 = 260, with the low byte at the lower offset.
    EXPECT_EQ(GuestLevel(configState.configRecord), 260);

    StoreInt32(configState.configRecord, 1771 + 4 * 2, 0x12345678);
    EXPECT_EQ(BitRate(configState.configRecord, 3), 0x12345678);
}

// A length byte beyond a field's capacity (a damaged file, or one written by
// something else) is taken as the capacity: the characters of the next
// field are never read as part of this one.
TEST_F(ConfigRecordTest, MendedOverlongLengthByteIsTakenAsTheCapacity) {
    // Every byte outside the two texts is a 'Z', so a read that runs past its field shows up in
    // the result.
    configState.configRecord.bytes.fill('Z');
    for (std::size_t i = 0; i < 40; ++i) {
        configState.configRecord.bytes[809 + i] = 'F';
    }
    for (std::size_t i = 0; i < 20; ++i) {
        configState.configRecord.bytes[1144 + i] = 'G';
    }
    // Both lengths exceed their fields, 200 against 40 and 255 against 20.
    configState.configRecord.bytes[808] = 200;
    configState.configRecord.bytes[1143] = 255;

    EXPECT_EQ(FileDirectory(configState.configRecord), std::string(40, 'F'));
    EXPECT_EQ(GuestName(configState.configRecord), std::string(20, 'G'));

    // A length equal to the capacity is still valid and gives the full text. The shorter length
    // after it shows that the cap does not replace a valid length.
    configState.configRecord.bytes[808] = 40;
    EXPECT_EQ(FileDirectory(configState.configRecord), std::string(40, 'F'));
    configState.configRecord.bytes[808] = 3;
    EXPECT_EQ(FileDirectory(configState.configRecord), "FFF");
}

} // namespace
