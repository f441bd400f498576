# Writes the I/O register names of each controller as sorted tables: every
# macro that avr-libc's <avr/io.h> defines, for that controller, as
# _SFR_IO8, _SFR_MEM8, _SFR_IO16 or _SFR_MEM16. The compiler's preprocessor
# reads the headers, so what each one includes and what it defines only for
# some parts come out exactly as a program for that part sees them.
#
#   cmake -DAVR_GCC=... -DMCUS=attiny2313,atmega8,... -DOUTPUT=file.cpp -P avr_registers.cmake
if(NOT AVR_GCC OR NOT MCUS OR NOT OUTPUT)
  message(FATAL_ERROR "avr_registers.cmake: AVR_GCC, MCUS and OUTPUT must be set")
endif()

get_filename_component(outdir ${OUTPUT} DIRECTORY)
set(probe ${outdir}/avr_registers_probe.c)
file(WRITE ${probe} "#include <avr/io.h>\n")

set(body "")
set(entries "")
string(REPLACE "," ";" MCUS "${MCUS}")
foreach(mcu ${MCUS})
  execute_process(COMMAND ${AVR_GCC} -mmcu=${mcu} -E -dM ${probe}
                  OUTPUT_VARIABLE macros ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Reading avr-libc's <avr/io.h> for ${mcu} failed (is avr-libc installed? "
                        "apt-get install avr-libc gcc-avr):\n${errors}")
  endif()
  string(REGEX MATCHALL "#define [A-Za-z_][A-Za-z0-9_]* _SFR_(IO|MEM)(8|16) ?\\(" defs "${macros}")
  set(names "")
  foreach(d ${defs})
    string(REGEX REPLACE "#define ([A-Za-z0-9_]+) .*" "\\1" n "${d}")
    list(APPEND names ${n})
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  list(LENGTH names count)
  if(count EQUAL 0)
    message(FATAL_ERROR "avr-libc's <avr/io.h> defines no I/O registers for ${mcu}")
  endif()
  string(APPEND body "constexpr std::string_view Names_${mcu}[] = {\n")
  foreach(n ${names})
    string(APPEND body "    \"${n}\",\n")
  endforeach()
  string(APPEND body "};\n")
  string(APPEND entries "    {\"${mcu}\", Names_${mcu}, ${count}},\n")
endforeach()

file(WRITE ${OUTPUT}.tmp
"// Generated from avr-libc's headers by avr_registers.cmake; do not edit.
#include <string_view>

#include \"editor/avr_registers.h\"

namespace {
${body}}  // namespace

const TAvrRegisters AvrRegisterTables[] = {
${entries}};
const size_t AvrRegisterTableCount = sizeof AvrRegisterTables / sizeof AvrRegisterTables[0];
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp ${probe})
