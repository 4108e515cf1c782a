// The line the document gives a new attractor, as the tests expect it.
#pragma once

inline constexpr const char* kDefaultPoint = "POINT,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1";
