// The title screen behind the main menu (its title block is shared with the game screen:
// ShowTitleBlock, console/panels.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The main menu texts in order, read from the program's data up to its end marker "."
// (which is not included); CP932.
const std::vector<std::string>& MainMenuTexts();
// Frame, title panel and menu panel drawn with the palette hidden, then the title block and
// the six menu texts from column 33, rows 13-18.  The text colour is left as it was.
void ShowTitleScreen();
