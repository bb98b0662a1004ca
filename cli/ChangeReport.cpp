/*
 * Formats a TEntryChange as plain text or as one JSON line; entry names come from file names with
 * the extension stripped, text passes through Printable and JSON strings through JsonString.
 */
#include "ChangeReport.h"

#include "JsonText.h"
#include "config/Sipura.h"
#include "store/StateText.h"
#include "text/Printable.h"

std::string EntryNameOfFile(const std::string& file)
{
    // Only a longer name is stripped, so a file named just the extension is returned whole.
    return file.size() > EntryExtension.size() && file.ends_with(EntryExtension)
               ? file.substr(0, file.size() - EntryExtension.size())
               : file;
}

std::string StateOperand(const std::string& entryFile, const std::string& version)
{
    const std::string name = EntryNameOfFile(entryFile);
    // The version loses a trailing extension too: "front" with "20261215T020007Z-0001" gives
    // "front@20261215T020007Z-0001", and an empty version gives "front".
    return version.empty() ? name : name + "@" + EntryNameOfFile(version);
}

std::string ChangeText(const TEntryChange& change)
{
    std::string text = Printable(EntryNameOfFile(change.EntryFile)) + "  " + Printable(StateText(change.State));
    // A new entry's text is the head line alone; its settings are not listed.
    if (change.New)
        return text + "; new entry\n";
    if (!change.Before.empty())
        text += "; before: " + Printable(StateOperand(change.EntryFile, change.Before));
    text += "\n";
    for (const auto& setting : change.Settings)
        text += "  " + Printable(SettingChangeText(setting)) + "\n";
    return text;
}

std::string SettingChangesJson(const std::vector<TChangedValue>& changes)
{
    std::string json = "[";
    for (const auto& change : changes) {
        // A comma goes before every object but the first, that is once the text holds more than
        // the opening bracket.
        if (json.size() > 1)
            json += ",";
        json += "{\"name\":" + JsonString(change.Name) + ",\"caption\":"
                + (change.Caption.empty() ? "null" : JsonString(change.Caption));
        if (change.Secret) {
            json += ",\"old\":null,\"new\":null,\"secret\":true}";
            continue;
        }
        // A setting only on the right side has a null old value, one only on the left a null new
        // value.
        json += ",\"old\":" + (change.State == TCompareState::OnlyRight ? "null" : JsonString(change.Old))
                + ",\"new\":" + (change.State == TCompareState::OnlyLeft ? "null" : JsonString(change.New)) + "}";
    }
    return json + "]";
}

std::string ChangeJson(const TEntryChange& change)
{
    const auto& record = change.State.Record;
    // Empty cause, address or mac become null, as do all three when the state has no record.
    const auto orNull = [](const std::string& text) { return text.empty() ? std::string("null") : JsonString(text); };
    return "{\"name\":" + JsonString(EntryNameOfFile(change.EntryFile)) + ",\"read\":"
           + JsonString(HistoryTime(change.State.Read)) + ",\"kept\":" + JsonString(HistoryTime(change.State.Since))
           + ",\"cause\":" + (record ? orNull(record->Cause) : "null")
           + ",\"address\":" + (record ? orNull(record->Address) : "null")
           + ",\"mac\":" + (record ? orNull(record->Mac) : "null")
           + ",\"state\":" + JsonString(StateOperand(change.EntryFile, change.State.Version))
           + ",\"before\":" + (change.Before.empty() ? "null" : JsonString(StateOperand(change.EntryFile, change.Before)))
           + ",\"new\":" + (change.New ? "true" : "false") + ",\"changes\":" + SettingChangesJson(change.Settings)
           + "}";
}
