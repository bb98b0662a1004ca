// Help > About: what this build of Dovrani is and what it is published
// under, as the project declares it (the top CMakeLists.txt).
#pragma once

#include <string>

class QWidget;

// The About box's text: name, version and release date, what it does, the
// licence and where to reach its developers.
std::string AboutText();

// Shows AboutText modally over `parent`, with the adapter's picture.
void ShowAboutBox(QWidget* parent);
