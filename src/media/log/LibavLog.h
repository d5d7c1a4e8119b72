#pragma once

namespace wp::media {

// Sends FFmpeg's own lines (libx264's settings on every export, a decoder's
// complaint about a damaged picture) to the "watchpost.media.ffmpeg" category
// instead of standard error: errors as warnings, FFmpeg's warnings and notes
// as debug lines. Called before a codec is opened; the first call installs it
// for the process, later ones do nothing. Thread-safe.
void routeLibavLog();

} // namespace wp::media
