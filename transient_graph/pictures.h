// The pictures of trans_gr's graphs that "ДА" saves: trans_gr-Hz-N.png for
// the setpoint's graph, trans_gr-Hv-N.png for the disturbance's, N the first
// free number.
#pragma once

namespace looplab::transient_graph {

inline constexpr const char* kSetpointPicture = "trans_gr-Hz";
inline constexpr const char* kDisturbancePicture = "trans_gr-Hv";

}  // namespace looplab::transient_graph
