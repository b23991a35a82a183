// The convert window's own window messages. WM_CLIP_OPEN is posted by the
// window to itself once it is shown; the others come from the conversion
// worker through the synchronous exchange (PostWindowMessageAndWait), and
// the window sets its convert event once it has handled one of them.
#pragma once

constexpr unsigned WM_CLIP_OPEN = 0x500;      // open the source, then (automatic) convert
constexpr unsigned WM_CLIP_PREVIEW = 0x510;   // wparam: _FRAME_INFO* preview copy; lparam: status text
// wparam: the run's pictures up to the one delivered last; lparam: that
// picture's title time in milliseconds (the slider and the time box).
constexpr unsigned WM_CLIP_PROGRESS = 0x511;
constexpr unsigned WM_CLIP_TOTAL = 0x512;     // lparam: frames of the run
constexpr unsigned WM_CLIP_STATE = 0x513;     // wparam: 2 converting, 1 complete, 3 ending, 0 idle; lparam: text
// The run has ended and the boxes that say why follow: the window shows its
// end first (our own state; only sent when such boxes are held).
constexpr unsigned kStateEnding = 3;
constexpr unsigned WM_CLIP_REPAINT = 0x514;   // redraw the preview
constexpr unsigned WM_CLIP_MSGBOX = 0x515;    // lparam: int* that receives the answer
// The worker's run found the title opened or closed (after a seek or the
// reader's end): the window switches its navigation controls. Our own
// message: a worker never touches a control itself.
constexpr unsigned WM_CLIP_SOURCE_OPEN = 0x516;  // wparam: 1 open, 0 closed
