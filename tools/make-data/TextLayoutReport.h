#pragma once
// The content's report of the texts on screen (see TextLayoutReport.cpp).

namespace Content
{
// After the frame's last camera has drawn, when the environment asks for it
// (QUARN_REPORT_TEXT_LAYOUT set and not "0"): logs the screen and each
// visible text as drawn: its object's name, the text, its rectangle in
// screen pixels and how many screen pixels one pixel of its rasterised
// glyphs covers.
void ReportTextLayout();

// While on, the frames drawn are the ones whose texts are reported: the
// player turns it on for the frames it captures.
void SetReportsTextLayout(bool on);
bool ReportsTextLayout();
} // namespace Content
