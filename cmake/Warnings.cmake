# SPDX-License-Identifier: GPL-3.0-or-later
# Warning and hardening flags shared by every target of ours.
add_library(vorlix_warnings INTERFACE)
target_compile_options(vorlix_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow
  -fstack-protector-strong)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT VORLIX_SANITIZE)
  target_compile_definitions(vorlix_warnings INTERFACE _FORTIFY_SOURCE=2)
endif()
target_link_options(vorlix_warnings INTERFACE -Wl,-z,relro,-z,now)

# The engine and the companion libraries also check conversions.
add_library(vorlix_strict_warnings INTERFACE)
target_link_libraries(vorlix_strict_warnings INTERFACE vorlix_warnings)
target_compile_options(vorlix_strict_warnings INTERFACE -Wconversion -Wsign-conversion)

if(VORLIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
