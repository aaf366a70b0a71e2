// The entry points of libjpeg, which is loaded at run time so that a machine without it still
// works. Including this needs libjpeg's header; MZV_libJPEG_IO.h does not.
#pragma once

#include <vidpack/platform/Export.h>

// clang-format off
#include <cstdio>  // jpeglib.h counts on it
#include <jpeglib.h>

#include <string>

// Those that the reader and the writer call, and those that may be missing.
#define VIDPACK_JPEG_NEEDED_ENTRIES(X) \
  X(jpeg_std_error) X(jpeg_CreateCompress) X(jpeg_CreateDecompress) X(jpeg_destroy_compress) \
  X(jpeg_destroy_decompress) X(jpeg_set_defaults) X(jpeg_set_quality) X(jpeg_start_compress) \
  X(jpeg_write_scanlines) X(jpeg_finish_compress) X(jpeg_write_marker) X(jpeg_read_header) \
  X(jpeg_start_decompress) X(jpeg_read_scanlines) X(jpeg_finish_decompress) X(jpeg_abort) \
  X(jpeg_resync_to_restart)
#define VIDPACK_JPEG_OTHER_ENTRIES(X) \
  X(jpeg_set_colorspace) X(jpeg_default_colorspace) X(jpeg_set_linear_quality) \
  X(jpeg_add_quant_table) X(jpeg_quality_scaling) X(jpeg_simple_progression) \
  X(jpeg_suppress_tables) X(jpeg_alloc_quant_table) X(jpeg_alloc_huff_table) \
  X(jpeg_write_raw_data) X(jpeg_write_m_header) X(jpeg_write_m_byte) X(jpeg_write_tables) \
  X(jpeg_read_raw_data) X(jpeg_has_multiple_scans) X(jpeg_start_output) X(jpeg_finish_output) \
  X(jpeg_input_complete) X(jpeg_new_colormap) X(jpeg_consume_input) \
  X(jpeg_calc_output_dimensions) X(jpeg_save_markers) X(jpeg_set_marker_processor) \
  X(jpeg_read_coefficients) X(jpeg_write_coefficients) X(jpeg_copy_critical_parameters) \
  X(jpeg_abort_compress) X(jpeg_abort_decompress) X(jpeg_destroy)
// clang-format on

namespace vidpack {

struct VIDPACK_INTERNAL TLibJpeg {
#define VIDPACK_DECLARE(name) decltype(&::name) name = nullptr;
  VIDPACK_JPEG_NEEDED_ENTRIES(VIDPACK_DECLARE)
  VIDPACK_JPEG_OTHER_ENTRIES(VIDPACK_DECLARE)
#undef VIDPACK_DECLARE
};

// All null while the library is not loaded.
VIDPACK_INTERNAL const TLibJpeg& LibJpeg();

// Each true result is one use, which quit_libJPEG gives back; the last one unloads the library.
// Call these two only while nothing is being coded.
VIDPACK_INTERNAL bool init_libJPEG(const std::string& dllName);
VIDPACK_INTERNAL void quit_libJPEG();

// These take the place of libjpeg's macros, which would call a linked library.
#undef jpeg_create_compress
#undef jpeg_create_decompress
VIDPACK_INTERNAL void jpeg_create_compress(j_compress_ptr cinfo);
VIDPACK_INTERNAL void jpeg_create_decompress(j_decompress_ptr cinfo);

}  // namespace vidpack
