/*
 * Declares, with C linkage, the Core Foundation types, constants and calls that the program's
 * macOS code uses, so that code compiles on a machine without the macOS headers. Nothing here is
 * defined, so the builds that find this header compile and never link or run. Each Ref type is a
 * const pointer to a struct that is never completed, which keeps the handles apart from one
 * another in assignments and calls.
 */
#pragma once

// The Core Foundation types and calls the program uses, as macOS declares them. Found
// before any other header of that name by the builds in this folder only.
extern "C"
{
typedef unsigned char Boolean;
typedef signed long CFIndex;
typedef unsigned long CFHashCode;
typedef unsigned int CFStringEncoding;
typedef unsigned short UniChar;

// CFTypeRef is a plain const void pointer, so CFRelease takes any of the Ref handles below without
// a cast.
typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFLocale* CFLocaleRef;
typedef CFStringRef CFLocaleKey;

enum { kCFStringEncodingUTF8 = 0x08000100 };

extern const CFAllocatorRef kCFAllocatorDefault;
void CFRelease (CFTypeRef cf);

CFStringRef CFStringCreateWithCString (CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFIndex CFStringGetLength (CFStringRef theString);
UniChar CFStringGetCharacterAtIndex (CFStringRef theString, CFIndex idx);

typedef const void* (*CFDictionaryRetainCallBack) (CFAllocatorRef allocator, const void* value);
typedef void (*CFDictionaryReleaseCallBack) (CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack) (const void* value);
typedef Boolean (*CFDictionaryEqualCallBack) (const void* value1, const void* value2);
typedef CFHashCode (*CFDictionaryHashCallBack) (const void* value);

// The key callbacks end with a hash function that the value callbacks lack, so the two structs
// differ in layout and can't be swapped.
typedef struct
{
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;

typedef struct
{
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;

extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// keys and values are parallel arrays of numValues entries each.
CFDictionaryRef CFDictionaryCreate (CFAllocatorRef allocator, const void** keys, const void** values, CFIndex numValues,
                                    const CFDictionaryKeyCallBacks* keyCallBacks,
                                    const CFDictionaryValueCallBacks* valueCallBacks);

CFLocaleRef CFLocaleCopyCurrent (void);
CFTypeRef CFLocaleGetValue (CFLocaleRef locale, CFLocaleKey key);
extern const CFLocaleKey kCFLocaleDecimalSeparator;
}
