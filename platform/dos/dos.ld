/* Layout of the DOS program: an MZ header without relocations, then code and
   data of one segment (tiny model) starting at offset 0, then .bss and the
   stack up to the end of that 64 KiB segment. The start-up code sets every
   segment register to the loaded image, so nothing needs relocating. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

HEADER_BYTES = 32;
SEGMENT_BYTES = 0x10000;
STACK_TOP = 0xFFFC;
STACK_BYTES = 0x2000;    /* at least this much stack is left free */

SECTIONS
{
  /* The header is not loaded; its address only keeps it apart from the code. */
  .mz 0x20000 : AT(0) {
    SHORT(0x5A4D)                                /* "MZ" */
    SHORT(FILE_BYTES % 512)                      /* bytes in the last page */
    SHORT((FILE_BYTES + 511) / 512)              /* pages of 512 bytes */
    SHORT(0)                                     /* relocations */
    SHORT(HEADER_BYTES / 16)                     /* header paragraphs */
    SHORT(EXTRA_PARAGRAPHS)                      /* memory beyond the image */
    SHORT(EXTRA_PARAGRAPHS)                      /* and no more */
    SHORT(0)                                     /* SS, relative */
    SHORT(STACK_TOP)                             /* SP */
    SHORT(0)                                     /* checksum */
    SHORT(_start)                                /* IP */
    SHORT(0)                                     /* CS, relative */
    SHORT(0x1C)                                  /* relocation table */
    SHORT(0)                                     /* overlay */
    LONG(0)                                      /* pads to 32 bytes */
  }

  .text 0 : AT(HEADER_BYTES) {
    KEEP(*(.start))
    *(.text .text.*)
  }
  /* The image is loaded whole: every section lies at its address plus the
     header in the file, whatever the linker slips in between. */
  .rodata : AT(ADDR(.rodata) + HEADER_BYTES) { *(.rodata .rodata.*) }
  .data : AT(ADDR(.data) + HEADER_BYTES) { *(.data .data.*) }
  IMAGE_END = .;

  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }

  /* Constructors would never run: the start-up has no constructor pass. */
  .constructors (NOLOAD) : { *(.init_array*) *(.ctors*) *(.preinit_array*) }

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}

FILE_BYTES = HEADER_BYTES + IMAGE_END;
EXTRA_PARAGRAPHS = (SEGMENT_BYTES - IMAGE_END + 15) / 16;
__stack_top = STACK_TOP;

ASSERT(SIZEOF(.constructors) == 0, "a namespace-scope object has a constructor")
ASSERT(__bss_end + STACK_BYTES <= STACK_TOP, "code, data and stack exceed one 64 KiB segment")
