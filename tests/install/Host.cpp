#include <vidpack/vidpack.h>

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vidpack::TPackage package;

  vidpack::ZVMessages().PostCall(&app, [&] { app.quit(); });
  const int status = app.exec();
  std::puts("The installed package works.");
  return status;
}
