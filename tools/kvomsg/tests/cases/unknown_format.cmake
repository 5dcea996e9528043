# The dead-letter header's format field (offset 116, file offset 480) names
# a format no class reads: the rest of the data shows as bytes, and that is
# no failure.
kvomsg(0 ARGS build -o unknown.kvm --text payload --dlh)
damage(unknown.kvm patch 480 554e4b4e4f574e20)
kvomsg(0 GOLDEN unknown_format.txt ARGS show unknown.kvm)
kvomsg(0 OUT json ARGS show --json unknown.kvm)
string(JSON class TYPE "${json}" items 1 class)
string(JSON format GET "${json}" items 1 format)
if(NOT class STREQUAL "NULL" OR NOT format STREQUAL "UNKNOWN ")
  message(FATAL_ERROR "the unknown item shows as ${class} with format \"${format}\"")
endif()
