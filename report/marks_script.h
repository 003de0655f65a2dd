// The result page's 確認済み marks: the script that gives every open finding
// card 「確認済みにする」 with an optional reason, writes the mark into
// 確認済み.json in the data folder (in place where the browser allows it, as
// a download elsewhere), folds the card into 確認済み（N件） with every count
// on the page following, and undoes a mark from there. It reads the page's
// <script id="sorune-review"> (the marks file's path, today, the marks) and
// the cards' data-key and data-day.
//
// The build makes the texts from report/marks_script.js and .css and the
// screens' shared script and question style (resources/screens/shared.*),
// so that the pages share one source of reading and writing JSON, asking and
// keeping file handles.
#pragma once

#include <string_view>

namespace sorune {

// The rules of the page's style sheet for the buttons, the reason picker,
// the folded cards, the question and the message line.
extern const std::string_view kMarksCss;
// The text of the page's one <script> element for the marks.
extern const std::string_view kMarksScript;

}  // namespace sorune
