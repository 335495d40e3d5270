#pragma once
// The installer's message texts. Each has a key beginning "S_FormMessage"; with a language in
// use (SelectedLanguage not "0") the text comes from the language file, and a key missing there
// gives an empty text; otherwise the built-in English text is used.
//
// The English texts are stored so that a caller composes both cases the same way: a value goes
// in at the "^" mark (InsertAtMark), and the pieces that callers add around a text ("Next" +
// " >", the Lograin notice + " " + the removal question) are not part of it.
#include <string>

// The built-in English text of a key; empty for a key without one.
std::string EnglishText(const std::string& key);
// The text of a key in the language in force.
std::string SetupText(const std::string& key);
