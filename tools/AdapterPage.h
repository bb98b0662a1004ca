// Advanced administration pages of the adapter's shape, made by the project
// itself: a style sheet and script before the body, then one large form: an
// Info section with the product name and software version, numbered inputs
// and selects laid out in table rows with a caption in the cell before each,
// password fields of type password, and the submit and reset buttons at the
// end.
#pragma once

#include "config/Sipura.h"

#include <string>

// The fields of a page: about 440 inputs and 200 selects for each copy, the
// names of later copies made distinct by a suffix.
TSipuraValues MakeAdapterFields(int copies = 1);

// The page that shows `fields`: inputs with their values, selects with their
// options and the option whose label is the field's value marked selected.
std::string RenderAdapterPage(const TSipuraValues& fields);

// RenderAdapterPage(MakeAdapterFields(copies)).
std::string MakeAdapterPage(int copies = 1);
