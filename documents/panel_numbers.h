// The fifteen panels of a receipt and which of them print: 1 to 3 always,
// 4 to 9 while they are shown (4 and 5 from the start), 10 to 15 while the
// extra-panels window shows.
#pragma once

#include <array>
#include <cstddef>

inline constexpr int PanelCount = 15;
inline constexpr int FirstHideablePanel = 4;
inline constexpr int FirstExtraPanel = 10;

// Whether panels 4 to 9 are shown.
using ShownPanels = std::array<bool, FirstExtraPanel - FirstHideablePanel>;
inline constexpr ShownPanels PanelsShownAtStart{true, true, false, false, false, false};

// Position of hideable panel N (4 to 9) in ShownPanels.
constexpr std::size_t shownIndex(int panel) { return std::size_t(panel - FirstHideablePanel); }

constexpr bool panelPrinted(int panel, const ShownPanels& shown, bool extraPanelsShown)
{
    if (panel < FirstHideablePanel) return true;
    if (panel < FirstExtraPanel) return shown[shownIndex(panel)];
    return extraPanelsShown;
}
