#pragma once

// The layout of a VST2 bank chunk ("CcnK" ... "FBCh" followed by opaque data), the form in which a
// VST3 plug-in that replaces a VST2 plug-in stores its state. JUCE's VST3 wrapper includes this file
// inside its namespace Vst2 and reads and writes only the bank header and its opaque chunk, so only
// that form of the bank is declared here. Every field is stored big-endian; the header is 160 bytes
// up to the first byte of the chunk. The file is included inside a namespace: it must include
// nothing.

static_assert(sizeof(int) == 4, "the bank fields are 32-bit");

struct fxBank
{
    int chunkMagic;     // 'CcnK'
    int byteSize;       // size of the bank after this field
    int fxMagic;        // 'FBCh' for a bank stored as one opaque chunk
    int version;        // format version, 1 or 2
    int fxID;           // the plug-in's unique ID
    int fxVersion;      // the plug-in's version
    int numPrograms;    // number of programs in the bank
    int currentProgram; // current program (format version 2)
    char future[124];   // reserved, zero

    union
    {
        struct
        {
            int size;      // byte size of the chunk
            char chunk[1]; // the chunk's first byte
        } data;
    } content;
};

static_assert(__builtin_offsetof(fxBank, content.data.size) == 156, "bank header layout");
static_assert(__builtin_offsetof(fxBank, content.data.chunk) == 160, "bank header layout");
