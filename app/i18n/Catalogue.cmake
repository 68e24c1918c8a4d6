# The text catalogue: typed accessors generated from the English file, and
# every language file built into the library as a resource under
# :/i18n/strings/<code>.json (a new language file needs no other change).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(catalogue_source_dir ${CMAKE_CURRENT_SOURCE_DIR}/i18n)
set(catalogue_generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/i18n)
set(catalogue_generated
    ${catalogue_generated_dir}/translation_keys.h
    ${catalogue_generated_dir}/translation_keys.cpp
    ${catalogue_generated_dir}/translation_key_members.h)

add_custom_command(
  OUTPUT ${catalogue_generated}
  COMMAND Python3::Interpreter ${catalogue_source_dir}/generate_translation_keys.py
          ${catalogue_source_dir}/strings/en.json ${catalogue_generated_dir}
  DEPENDS ${catalogue_source_dir}/generate_translation_keys.py ${catalogue_source_dir}/strings/en.json
  COMMENT "Generating the catalogue's typed accessors"
  VERBATIM)
set_source_files_properties(${catalogue_generated} PROPERTIES SKIP_AUTOGEN ON)
target_sources(App PRIVATE ${catalogue_generated})

file(GLOB catalogue_files CONFIGURE_DEPENDS ${catalogue_source_dir}/strings/*.json)
qt_add_resources(App catalogue
  PREFIX /i18n/strings
  BASE ${catalogue_source_dir}/strings
  FILES ${catalogue_files})
