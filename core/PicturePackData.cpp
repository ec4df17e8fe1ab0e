// The packed pictures of the image store (made at build time by ravo-pack-pictures) as
// read-only data of the module, between two hidden symbols. Included with the assembler's
// .incbin rather than as a generated array: megabytes of array text compile slowly.
//
// The generated header names the pack's digest, which goes into the assembly text below,
// so that a changed pack changes this source for a compiler cache, which never reads the
// included file itself.
#include "ravo_picture_pack.h"

#ifndef RAVO_PICTURE_PACK_FILE
#error "RAVO_PICTURE_PACK_FILE names the packed pictures"
#endif

asm(".pushsection .rodata.ravo_picture_pack, \"a\", @progbits\n"
    ".balign 64\n"
    ".globl ravo_picture_pack_start\n"
    ".hidden ravo_picture_pack_start\n"
    "ravo_picture_pack_start:\n"
    ".incbin \"" RAVO_PICTURE_PACK_FILE "\"\n"
    ".globl ravo_picture_pack_end\n"
    ".hidden ravo_picture_pack_end\n"
    "ravo_picture_pack_end:\n"
    ".popsection\n"
    "# pack digest " RAVO_PICTURE_PACK_DIGEST "\n");
