// The two sides of a comparison (entries, versions of entries, adapters)
// and how their differences are printed.
#pragma once

#include "Credentials.h"
#include "Entries.h"
#include "compare/FieldComparison.h"
#include "compare/PageDetails.h"
#include "config/Sipura.h"

#include <optional>
#include <ostream>
#include <string>

class TDeviceHttp;

// One side: a configuration, and the page it was read from when it comes
// from an adapter.
struct TConfigurationSide {
    std::string Label;  // as the user named it
    TSipura Config;
    std::optional<TPageDetails> Details;
    // For an entry or a version: the details of the page kept with it,
    // where one is kept, for its captions only.
    std::optional<TPageDetails> KeptDetails;
    std::string PostUrl;  // where a write to the adapter posts
};

// Reads the adapter's configuration, its page's details and where its form
// posts into `side`. Throws DeviceError when the exchange fails or the page
// holds no settings.
void FetchAdapterSide(TDeviceHttp& http, const TAdapterPlace& adapter, TConfigurationSide& side);

// An entry operand: entry NAME, or "NAME@VERSION" for a kept version of
// entry NAME (an entry whose own name holds "@" wins).
struct TEntryOperand {
    std::string Name;
    std::string Version;  // the version's file name; empty for the entry now
};

// The entry or version `operand` names, in `folder` (the working
// directory unless given); a usage error for a name that can't name an
// entry or a version.
TEntryOperand EntryOperand(const std::string& operand, const std::string& folder = ".");

// Reads that entry or version of `folder` into `config`.
void LoadEntry(const TEntryOperand& entry, TSipura& config, const std::string& folder = ".");

// The page kept with that entry or version; throws "no page is kept for
// OPERAND" (for the entry now with ": refresh it from its adapter") when
// none is.
std::string KeptPage(const TEntryOperand& entry, const std::string& operand, const std::string& folder = ".");

// Reads the side an operand names: "adapter:ADDRESS" (its page at
// `pagePath`, the default page's path when none), an entry name, or
// "NAME@VERSION" for a kept version of entry NAME (an entry whose own name
// holds "@" wins). An adapter that can't be read ends with exit status 1.
TConfigurationSide LoadSide(const std::string& operand, const TCredentialSource& credentials,
                            const std::optional<std::string>& pagePath);

// Compares two sides, passwords an adapter's page shows masked left out,
// with the captions of whichever side has a page: an adapter's first, else
// a page kept with an entry or version.
TFieldComparison CompareSides(const TConfigurationSide& left, const TConfigurationSide& right);

// The differing settings for a person: each as its caption and name, then
// "<" and the left value, ">" and the right value.
void PrintDifferences(std::ostream& out, const TFieldComparison& comparison, const std::string& leftLabel,
                      const std::string& rightLabel);

// The same as one JSON object (see the manual page).
void PrintDifferencesJson(std::ostream& out, const TFieldComparison& comparison, const std::string& leftLabel,
                          const std::string& rightLabel);
