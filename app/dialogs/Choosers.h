// The windowing layer's choosers: a popup menu and a modal list dialog with
// buttons that act on the chosen row. Texts cross as 8-bit strings, as in
// Platform.h; tests replace both by answerers.
#pragma once

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

// Shows a popup menu of `items` at `globalPos` and returns the index of the
// item chosen, -1 when the menu was dismissed.
int ShowPopupMenu(const std::vector<std::string>& items, const QPoint& globalPos);

// A list dialog: a line of text, a table of rows under column titles, and a
// button for each action on the selected row beside a Close button. The
// first action is the default button; a double click on a row runs it.
struct TListRequest {
    std::string Title;
    std::string Text;                           // shown above the list; none when empty
    std::vector<std::string> Columns;           // column titles
    std::vector<std::vector<std::string>> Rows;  // one cell for each column
    std::vector<std::string> Actions;           // button texts ("&Restore")
    int Selected = 0;                           // the row selected when the dialog opens
};

// The action chosen and the row it acts on; Action -1 when the dialog was
// closed (Close, Escape or the window's close button).
struct TListAnswer {
    int Action = -1;
    int Row = -1;
};

TListAnswer ShowListDialog(const TListRequest& request);

// Test hooks, as SetBoxAnswerer: while set, the menu or dialog is not shown
// and the answerer's answer is the user's. An empty function brings the
// real ones back.
using TMenuAnswerer = std::function<int(const std::vector<std::string>& items)>;
using TListAnswerer = std::function<TListAnswer(const TListRequest&)>;

void SetMenuAnswerer(TMenuAnswerer answerer);
void SetListAnswerer(TListAnswerer answerer);
