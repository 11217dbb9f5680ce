# libogg's type-size probes fail under Debian's emscripten (the probe program
# is linked to JavaScript, whose size CMake cannot read back). wasm32's sizes.
foreach(_pair INT16:2 UINT16:2 U_INT16:2 INT32:4 UINT32:4 U_INT32:4 INT64:8 SHORT:2 INT:4 LONG:4 LONG_LONG:8)
  string(REPLACE ":" ";" _pair "${_pair}")
  list(GET _pair 0 _name)
  list(GET _pair 1 _size)
  set(HAVE_${_name}_SIZE TRUE CACHE INTERNAL "")
  set(${_name}_SIZE ${_size} CACHE INTERNAL "")
endforeach()
