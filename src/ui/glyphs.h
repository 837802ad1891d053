// The code page 437 glyphs the screens print besides letters and digits.
#pragma once

inline constexpr char kGlyphSun = char(15);        // a small sun: the switch lamps
inline constexpr char kGlyphRight = char(16);      // a triangle pointing right
inline constexpr char kGlyphLeft = char(17);       // a triangle pointing left
inline constexpr char kGlyphArrow = char(26);      // an arrow pointing right
inline constexpr char kGlyphUp = char(30);         // a triangle pointing up
inline constexpr char kGlyphDown = char(31);       // a triangle pointing down
inline constexpr char kGlyphSigma = char(228);     // a capital sigma: a sum
inline constexpr char kGlyphDelta = char(235);     // a small delta: a change
inline constexpr char kGlyphPlusMinus = char(241);
inline constexpr char kGlyphGreaterEqual = char(242);
inline constexpr char kGlyphLessEqual = char(243);
inline constexpr char kDegree = char(248);
inline constexpr char kGlyphDot = char(249);       // a centred dot
inline constexpr char kGlyphSquared = char(253);   // a raised 2
inline constexpr char kLamp = char(254);           // a filled square: lamps, squares of a bar
