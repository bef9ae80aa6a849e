# SPDX-License-Identifier: GPL-3.0-or-later
# The searches of src/text/ at each vector width the processor may have: the
# text library compiles src/text/VectorWays.cc for the target's base width
# (kBaseWays, and the plain kPlainWays), and once more here for each other
# width, with its compiler options, into a table of its own name
# (text/VectorInstructions.cc chooses).
function(orvatrix_vector_ways name)
  add_library(orvatrix_text_${name} OBJECT ${PROJECT_SOURCE_DIR}/src/text/VectorWays.cc)
  target_include_directories(orvatrix_text_${name} PRIVATE ${PROJECT_BINARY_DIR}/layer-views/text)
  target_compile_definitions(orvatrix_text_${name} PRIVATE ORVATRIX_WAYS=k${name}Ways)
  target_compile_options(orvatrix_text_${name} PRIVATE ${ARGN})
  target_sources(orvatrix_text PRIVATE $<TARGET_OBJECTS:orvatrix_text_${name}>)
endfunction()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  orvatrix_vector_ways(Sse42 -msse4.2 -mpopcnt)
  set(bits -mpopcnt -mbmi -mlzcnt)
  orvatrix_vector_ways(Avx2 -mavx2 ${bits})
  orvatrix_vector_ways(Avx512 -mavx512bw -mavx2 ${bits})
endif()
