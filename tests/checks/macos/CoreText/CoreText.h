#pragma once

// The Core Text types and calls the program uses, as macOS declares them. Found before
// any other header of that name by the builds in this folder only.
#include <CoreFoundation/CoreFoundation.h>

extern "C"
{
typedef double CGFloat;
typedef unsigned short CGFontIndex;
typedef CGFontIndex CGGlyph;

struct CGAffineTransform
{
    CGFloat a, b, c, d;
    CGFloat tx, ty;
};
typedef struct CGAffineTransform CGAffineTransform;

typedef const struct __CTFont* CTFontRef;
typedef const struct __CTFontDescriptor* CTFontDescriptorRef;

extern const CFStringRef kCTFontFamilyNameAttribute;
extern const CFStringRef kCTFontStyleNameAttribute;

CTFontDescriptorRef CTFontDescriptorCreateWithAttributes (CFDictionaryRef attributes);
CTFontRef CTFontCreateWithFontDescriptor (CTFontDescriptorRef descriptor, CGFloat size, const CGAffineTransform* matrix);
bool CTFontGetGlyphsForCharacters (CTFontRef font, const UniChar characters[], CGGlyph glyphs[], CFIndex count);
}
