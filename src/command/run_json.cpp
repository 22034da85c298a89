// A GIVE's, an adoption's or a dry run's outcome as JSON Lines.
#include "command/run_json.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "command/entry_json.h"
#include "command/file_list_entry.h"
#include "command/run_state.h"
#include "command/view_texts.h"
#include "config/config_record.h"
#include "dos/dos.h"
#include "host/json_line.h"
#include "host/report_writer.h"

namespace {

// What the JSON of the run keeps: whether it is written at all, whether the
// run is a dry run, the files expected and how many are told, and how many
// had each outcome.
struct RunJsonState {
    bool on = false;
    bool dryRun = false;
    std::vector<RunFile> files;
    std::size_t told = 0;
    std::size_t placed = 0;
    std::size_t renewed = 0;
    std::size_t noRoom = 0;
    std::size_t notFound = 0;
    std::size_t refused = 0;
    std::size_t notGiven = 0;
};
RunJsonState runJsonState;

std::int32_t GuestLevelNow() {
    return GuestLevel(configState.configRecord);
}

// The outcome's stable spelling, counted; the reason of a refusal.
const char* OutcomeOf(PlacementAccount::Kind kind, const char** reason) {
    *reason = nullptr;
    switch (kind) {
    case PlacementAccount::Kind::placed:
        ++runJsonState.placed;
        return "placed";
    case PlacementAccount::Kind::renewed:
        ++runJsonState.renewed;
        return "renewed";
    case PlacementAccount::Kind::noRoom:
        ++runJsonState.noRoom;
        return "noRoom";
    case PlacementAccount::Kind::notFound:
        ++runJsonState.notFound;
        return "notFound";
    case PlacementAccount::Kind::boardFile:
        ++runJsonState.refused;
        *reason = "boardFile";
        return "refused";
    case PlacementAccount::Kind::refused:
        ++runJsonState.refused;
        *reason = "noDosName";
        return "refused";
    case PlacementAccount::Kind::none:
        break;
    }
    ++runJsonState.notGiven;
    return "notGiven";
}

void PutEntry(host::JsonObject& json, const char* name, bool there, const FileListEntry& entry) {
    if (there) {
        json.Object(name, EntryObject(entry, GuestLevelNow()));
    } else {
        json.Null(name);
    }
}

// The files the eviction deleted, kept (with the history's reason) and
// found missing.
void PutFiles(host::JsonObject& json, const std::vector<FileOutcome>& files) {
    std::vector<std::string> deleted;
    std::vector<host::JsonObject> kept;
    std::vector<std::string> missing;
    for (const FileOutcome& outcome : files) {
        const std::string path = dos::Cp437ToUtf8(outcome.path.view());
        if (outcome.fate == FileFate::deleted) {
            deleted.push_back(path);
        } else if (outcome.fate == FileFate::notThere) {
            missing.push_back(path);
        } else {
            host::JsonObject one;
            one.Utf8("path", path).Utf8("reason", WhyKept(outcome.fate));
            kept.push_back(one);
        }
    }
    json.Utf8s("deleted", deleted).Objects("kept", kept).Utf8s("missing", missing);
}

void WriteFile(const RunFile& file, const PlacementAccount& account, const std::string& refusal) {
    host::JsonObject json;
    json.Utf8("kind", "file");
    if (file.fromCommandLine) {
        json.Utf8("given", file.given);
    } else {
        json.Null("given");
    }
    // A GIVE's file has its name once the placement has taken it.
    const CountedString<12> name = file.name.empty() ? placementState.givenName : file.name;
    if (name.empty()) {
        json.Null("name");
    } else {
        json.Cp437("name", name.view());
    }
    const char* reason = nullptr;
    json.Utf8("outcome", OutcomeOf(account.kind, &reason));
    if (reason != nullptr) {
        json.Utf8("reason", reason);
    } else {
        json.Null("reason");
    }
    if (refusal.empty()) {
        json.Null("refusal");
    } else {
        json.Utf8("refusal", refusal);
    }
    const bool written = account.kind == PlacementAccount::Kind::placed ||
                         account.kind == PlacementAccount::Kind::renewed;
    if (written) {
        json.Number("slot", account.slot);
    } else {
        json.Null("slot");
    }
    if (runState.levelLetter.empty()) {
        json.Null("level").Null("levelText");
    } else {
        const std::uint8_t level = EntryLevel();
        json.Number("level", level).Utf8("levelText", LevelText(level, GuestLevelNow()).view());
    }
    if (runState.areaLetter.empty()) {
        json.Null("area");
    } else {
        json.Cp437("area", runState.areaLetter.view());
    }
    PutEntry(json, "written", written, account.written);
    PutEntry(json, "renewedEntry", account.kind == PlacementAccount::Kind::renewed,
             account.oldEntry);
    PutEntry(json, "evictedEntry", account.evicted, account.oldEntry);
    if (account.evicted) {
        json.Number("usageRate", account.usageRate);
    } else {
        json.Null("usageRate");
    }
    PutFiles(json, account.files);
    json.Flag("dryRun", runJsonState.dryRun);
    report::WriteRawLine(json.Text());
}

// The exit step: the files not told yet (the first with what its turn did
// before the run ended), then the object of the end.
void TellTheEnd() {
    RunJsonState& state = runJsonState;
    if (state.told < state.files.size()) {
        TellFile();
    }
    TellFilesNotGiven();
    host::JsonObject json;
    json.Utf8("kind", "exit");
    // Mended: a run that a signal ends has the exit status 128 and the
    // signal's number, as its shell sees it, not the code it would have had.
    json.Number("exitCode",
                dos::EndingSignal() != 0 ? 128 + dos::EndingSignal() : dos::EndingExitCode());
    if (dos::EndingSignal() != 0) {
        json.Number("signal", dos::EndingSignal());
    } else {
        json.Null("signal");
    }
    json.Flag("dryRun", state.dryRun);
    if (entryState.today != 0) {
        json.Utf8("today", IsoDateText(entryState.today).view());
    } else {
        json.Null("today");
    }
    json.Number("files", static_cast<std::int64_t>(state.files.size()));
    json.Number("placed", static_cast<std::int64_t>(state.placed));
    json.Number("renewed", static_cast<std::int64_t>(state.renewed));
    json.Number("noRoom", static_cast<std::int64_t>(state.noRoom));
    json.Number("notFound", static_cast<std::int64_t>(state.notFound));
    json.Number("refused", static_cast<std::int64_t>(state.refused));
    json.Number("notGiven", static_cast<std::int64_t>(state.notGiven));
    report::WriteRawLine(json.Text());
}

} // namespace

void StartRunJson(const RunRequest& request) {
    if (!request.json) {
        return;
    }
    report::StartJsonStream();
    runJsonState.on = true;
    runJsonState.dryRun = request.dryRun;
    // After the report's own exit step, so that this one runs first and the
    // report then writes it out.
    dos::AddExitStep(TellTheEnd);
}

void ExpectFiles(std::vector<RunFile> files) {
    runJsonState.files = std::move(files);
    runJsonState.told = 0;
}

void TellFile(const std::string& refusal) {
    RunJsonState& state = runJsonState;
    if (!state.on || state.told >= state.files.size()) {
        return;
    }
    WriteFile(state.files[state.told++], placementAccount, refusal);
}

void TellFilesNotGiven() {
    RunJsonState& state = runJsonState;
    while (state.on && state.told < state.files.size()) {
        WriteFile(state.files[state.told++], PlacementAccount{}, std::string());
    }
}

void ResetRunJson() {
    runJsonState = RunJsonState{};
}
