#pragma once

// The number of channels in the menu page once its script has run, 0 before. The
// channel list is in the document while the page's script is still being fetched,
// and a click then does nothing.
inline constexpr char kMenuChannelsReady[] =
    "document.readyState==='loading'?0:document.querySelectorAll('.ch').length";
