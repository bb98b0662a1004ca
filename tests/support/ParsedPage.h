// A page read as a fetch reads it: its fields and what the page tells of
// them (captions, tabs, masked passwords).
#pragma once

#include "compare/PageDetails.h"
#include "config/Sipura.h"

#include <string>
#include <utility>

struct TParsedPage {
    TSipura Config;
    TPageDetails Details;

    explicit TParsedPage(std::string page)
    {
        Config.Data = std::move(page);
        Config.ParsePage();
        Details = ReadPageDetails(Config);
    }
};
