/* SHELLWAL.COM: one flat image from offset 100h of its segment (the PSP below it), code first and
   the entry point at 100h; the uninitialised data after the image, the stack at the top of the
   segment, growing down towards them. */
ENTRY(_start)
shellwall_dos_psp = 0;
SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
  }
  .bss (NOLOAD) : {
    . = ALIGN(4);
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
ASSERT(0x10000 - __bss_end >= 8192, "SHELLWAL.COM: less than 8 KiB of the segment left for the stack")
