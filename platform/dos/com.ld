/* QUILLMAR.COM: DOS loads the file at offset 100h of one segment, after
   the program segment prefix, and starts it there. The zero-filled data
   follows the file's bytes; the heap follows it, up to the stack's room. */
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    __init_array_start = .;
    KEEP(*(.init_array .init_array.* .ctors .ctors.*))
    __init_array_end = .;
    *(.data .data.*)
  }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  _end = .;
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*) }
}
