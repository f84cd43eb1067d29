/* LAUNCH.COM: one flat image from offset 100h of its segment, the entry point at 100h, the
   uninitialised data after the image and the stack at the top of the 64 KiB segment. */
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    . = ALIGN(16);
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
ASSERT(0x10000 - __bss_end >= 4096, "LAUNCH.COM: less than 4 KiB of the segment left for the stack")
