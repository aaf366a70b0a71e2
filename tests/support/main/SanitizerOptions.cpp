// Compiled into the test programs, so that they behave alike under CTest and by hand.
// A suppression names a third-party library, never code of ours.

extern "C" {

// The runtime sizes the thread-local block of a library loaded later (libjpeg-turbo's) from the
// word before it, which under its own allocator is one of its headers: the leak check then scans a
// wild range and crashes at exit. Those blocks hold nothing of ours, so they go unwatched.
const char* __asan_default_options() {
  return "detect_stack_use_after_return=1:intercept_tls_get_addr=0";
}

const char* __ubsan_default_options() { return "print_stacktrace=1"; }

const char* __lsan_default_options() { return "print_suppressions=0"; }

const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:swrast_dri.so\n"
         "leak:libdbus-1.so\n"
         "leak:libglib-2.0.so\n";
}

// The system's libraries are not instrumented, so the sanitizer cannot see their own locking.
const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }

const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so\n"
         "called_from_lib:libQt6Gui.so\n"
         "called_from_lib:libQt6XcbQpa.so\n"
         "called_from_lib:libQt6DBus.so\n"
         "called_from_lib:libglib-2.0.so\n"
         "race:libpulsecommon\n"
         "race:libQt6XcbQpa.so\n"
         "race:libQt6DBus.so\n"
         "mutex:libxcb.so\n"
         // Descriptors that the X server passes to it are closed where the sanitizer cannot see.
         "race:libxcb.so\n"
         // The loader grows and frees threads' TLS tables for libraries loaded while threads run.
         "race:ld-linux-x86-64.so.2\n"
         "called_from_lib:swrast_dri.so\n"
         "race:swrast_dri.so\n"
         "deadlock:libLLVM-15.so\n"
         "deadlock:libgcc_s.so\n"
         "called_from_lib:libLLVM-15.so\n"
         // GStreamer's own threads synchronise through GLib's atomics.
         "race:libgstreamer-1.0.so\n"
         "race:libgstbase-1.0.so\n"
         "race:libgstvideo-1.0.so\n"
         "race:libgstapp-1.0.so\n"  // its sinks call us from pooled threads
         "race:libgobject-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libglib-2.0.so\n"
         "race:/gstreamer-1.0/libgst\n"  // its plug-ins
         "race:liborc-0.4.so\n"  // the plug-ins' code generator registers its opcodes lazily
         // FFmpeg's frame threads inside GStreamer's decoders: they take the decoder base's
         // locks in turn, and hand buffers between them through their own atomics.
         "deadlock:libgstreamer-1.0.so\n"
         "deadlock:libgstvideo-1.0.so\n"
         "deadlock:libavcodec.so\n"
         // The system's FFmpeg, as GStreamer's decoders call it. By its whole folder: tests load
         // other copies and versions beside it, and a name that matches two stops the sanitizer.
         "called_from_lib:/lib/x86_64-linux-gnu/libavutil.so.57\n"
         "called_from_lib:/lib/x86_64-linux-gnu/libavcodec.so.59\n";
}
}
