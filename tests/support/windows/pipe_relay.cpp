// pipe_relay PROGRAM [ARGS...]: runs PROGRAM with a Windows anonymous pipe as its standard input,
// as a chess interface on Windows starts an engine, and copies this program's own standard input
// into that pipe. Its output and errors go straight to ours; the exit status is the program's,
// and the relay ends when the program does.
// Under wine a pipe made on the Linux side is no Windows pipe (it cannot be peeked), so the
// protocol tests start the Windows builds through this relay.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD RELAY_CHUNK = 4096;
constexpr int RELAY_FAILED = 126;

std::string quoted(const char* argument) {
  std::string text = "\"";
  for (const char* c = argument; *c != '\0'; ++c) {
    if (*c == '"') text += '\\';
    text += *c;
  }
  return text + "\"";
}

// Copies standard input into the pipe until either side ends, then closes the pipe so that the
// program sees the end of its input.
DWORD WINAPI relay_input(void* pipe) {
  const HANDLE into = static_cast<HANDLE>(pipe);
  const HANDLE from = GetStdHandle(STD_INPUT_HANDLE);
  char chunk[RELAY_CHUNK];
  DWORD got = 0;
  while (ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    DWORD put = 0;
    for (DWORD done = 0; done < got; done += put) {
      if (!WriteFile(into, chunk + done, got - done, &put, nullptr)) return 0;
    }
  }
  CloseHandle(into);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pipe_relay PROGRAM [ARGS...]\n");
    return RELAY_FAILED;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return RELAY_FAILED;
  SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);

  std::string command;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command += ' ';
    command += quoted(argv[i]);
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = read_end;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    std::fprintf(stderr, "pipe_relay: cannot start %s\n", argv[1]);
    return RELAY_FAILED;
  }
  CloseHandle(read_end);
  CloseHandle(child.hThread);
  // The program may exit while our input is still open ("quit"): the relay ends with it, and
  // the copying thread with the relay.
  const HANDLE copier = CreateThread(nullptr, 0, relay_input, write_end, 0, nullptr);
  if (copier == nullptr) return RELAY_FAILED;
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = RELAY_FAILED;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
