/*
 * Simulates an adapter's settings page held in memory. The constructor parses a page into field
 * values, lays them out for the model and renders a page. Upgrade, Apply and ApplyProfile each
 * change the values under the mutex and then render again, replacing the shared pointer. As a
 * result, a string already returned by Page keeps its content after later changes. Fields named in
 * Ignored are left alone by both Apply and ApplyProfile.
 */
#include "SimulatedDevice.h"
#include "AdapterPage.h"
#include "compare/FlatProfile.h"

#include <algorithm>
#include <utility>
#include <vector>

TSimulatedDevice::TSimulatedDevice(std::string page, TNameSet ignored, TAdapterModel model, std::string macAddress,
                                   std::string software)
    : Ignored(std::move(ignored)), Layout(model),
      Mac(macAddress.empty() ? ModelMacAddress(model) : std::move(macAddress))
{
    Look.Software = std::move(software);
    // Only parsing needs the raw text; after ParsePage the values live in Device.Values, so the
    // text is dropped.
    Device.Data = std::move(page);
    Device.ParsePage();
    Device.Data.clear();
    // Each field keeps its place when a firmware change drops or adds
    // others before it.
    Look.Places = LayOutFields(Device.Values, Layout);
    // If no field lands on that caption, UpgradeField stays empty and UpgradeEnabled falls back to
    // true.
    for (const auto& [name, place] : Look.Places)
        if (place.Tab == "Provisioning" && place.Caption == "Upgrade Enable")
            UpgradeField = name;
    Rendered = std::make_shared<const std::string>(RenderAdapterPage(Device.Values, Layout, Mac, Look));
}

std::string TSimulatedDevice::Software() const
{
    std::lock_guard<std::mutex> guard(Lock);
    // An empty version, as given to the constructor or to Upgrade, shows the model's default.
    return Look.Software.empty() ? ModelSoftware(Layout) : Look.Software;
}

bool TSimulatedDevice::UpgradeEnabled() const
{
    std::lock_guard<std::mutex> guard(Lock);
    for (const auto& field : Device.Values)
        if (field.Name == UpgradeField)
            return !SameText(field.Value, "no");
    return true;
}

void TSimulatedDevice::Upgrade(const std::string& version, const std::vector<TFirmwareChange>& changes)
{
    std::lock_guard<std::mutex> guard(Lock);
    Look.Software = version;
    for (const auto& change : changes) {
        // Only changes listed for the version being installed apply, in their listed order.
        if (change.Version != version)
            continue;
        // A change without a value removes the field by rebuilding the list without it.
        if (!change.Value) {
            TSipuraValues kept;
            for (const auto& field : Device.Values)
                if (field.Name != change.Field)
                    kept.Add(field.Name) = field;
            Device.Values = std::move(kept);
        } else if (TSipuraProperty* field = Device.FindProperty(change.Field)) {
            field->Value = *change.Value;
        } else {
            Device.Values.Add(change.Field).Value = *change.Value;
        }
    }
    Rendered = std::make_shared<const std::string>(RenderAdapterPage(Device.Values, Layout, Mac, Look));
}

std::shared_ptr<const std::string> TSimulatedDevice::Page() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Rendered;
}

void TSimulatedDevice::Apply(std::string_view body)
{
    // Decode everything first, so that a bad escape changes nothing.
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!body.empty()) {
        // Splits on '&' and then on the first '='. For example, "a=1&b" yields ("a","1") and
        // ("b","").
        std::string_view pair = body.substr(0, body.find('&'));
        // The min covers the last pair, which has no '&' after it.
        body.remove_prefix(std::min(body.size(), pair.size() + 1));
        std::size_t equals = pair.find('=');
        std::string_view value = equals == std::string_view::npos ? "" : pair.substr(equals + 1);
        pairs.emplace_back(DecodeValue(pair.substr(0, equals)), DecodeValue(value));
    }

    std::lock_guard<std::mutex> guard(Lock);
    for (const auto& [name, value] : pairs) {
        TSipuraProperty* field = Device.FindProperty(name);
        if (!field || Ignored.count(name) != 0)
            continue;
        // A field without options takes the sent text as is.
        if (!field->Options) {
            field->Value = value;
            continue;
        }
        for (const auto& option : field->Options->Items) {
            // A field with options takes the label of the option whose value matches; with no
            // match it keeps its old value.
            if (option.Value == value) {
                field->Value = option.Label;
                break;
            }
        }
    }
    Rendered = std::make_shared<const std::string>(RenderAdapterPage(Device.Values, Layout, Mac, Look));
}

void TSimulatedDevice::ApplyProfile(std::string_view xml)
{
    // The XML is parsed before the lock is taken.
    const auto settings = ReadProfile(xml);
    std::lock_guard<std::mutex> guard(Lock);
    TSipuraValues before = Device.Values;
    ::ApplyProfile(Device.Values, ReadPageDetails(*Rendered), settings);
    // The ignored fields keep their values here too.
    for (std::size_t i = 0; i < before.Count(); ++i)
        if (Ignored.count(before[i].Name) != 0)
            Device.Values[i].Value = before[i].Value;
    Rendered = std::make_shared<const std::string>(RenderAdapterPage(Device.Values, Layout, Mac, Look));
}
