# Release builds are hardened as a distribution hardens its packages: the C
# library checks buffer sizes in its string and memory calls where the
# compiler knows them (_FORTIFY_SOURCE, which needs the optimiser), functions
# with a local array keep a guard word before their return address, and the
# loader binds every symbol at start and then makes the relocations
# read-only (relro, now). Executables are position independent by the
# compiler's default on Debian; asking for it here would compile the static
# libraries as for shared ones (-fPIC), which keeps the compiler from
# inlining their functions into one another.
# The sanitizer builds are left alone: AddressSanitizer checks more than the
# fortified calls do and does not combine with them.
if(NOT TALVORIC_SANITIZE AND NOT TALVORIC_TSAN AND NOT TALVORIC_FUZZ)
  set(release "$<CONFIG:Release>")
  add_compile_options("$<${release}:-U_FORTIFY_SOURCE>" "$<${release}:-D_FORTIFY_SOURCE=2>"
                      "$<${release}:-fstack-protector-strong>")
  add_link_options("$<${release}:-Wl,-z,relro,-z,now>")
endif()
