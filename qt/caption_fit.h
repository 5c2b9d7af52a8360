#pragma once
// Keeps a check box's caption whole on machines without the window's metric-compatible font.

class QCheckBox;

// Returns the room the check box's style leaves for its caption, in pixels.
int CheckBoxCaptionRoom(const QCheckBox* box);

// Gives the check box the largest pixel size, up to its current one, at which its caption fits
// that room; leaves the font alone when the caption fits already. Stops at a few pixels.
void FitCheckBoxCaption(QCheckBox* box);
