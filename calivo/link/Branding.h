#pragma once
// Window captions, the About window and the help document, taken from files beside the program.
#include <string>

extern std::string TitleText;
extern std::string BaseCaption;

void LoadProductInfo();
void LoadTitleText(const std::string& fileName);
