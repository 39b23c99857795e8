/* A .COM: one image loaded at offset 100h of its segment, entry first. */
ENTRY(start)
SECTIONS
{
  . = 0x100;
  .text : { *(.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  __bss_start = .;
  .bss : { *(.bss .bss.* COMMON) }
  __bss_end = .;
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
