/*
 * Implements the serial port over a Linux tty. Open locks and configures the device, fixes the
 * session's settings and event mask, and starts the event thread when handlers are set; Close
 * stops that thread before it releases the descriptor. Received bytes reach rxPending_ only
 * through Drain, under rxMutex_, whether the caller's thread or the event thread takes them, and
 * Read serves from that queue. Read and Write wait with poll against deadlines built from the
 * timeouts fixed at Open. Failures during Open go through Fail, which records the reason and
 * closes the device.
 */
#include "serial/rs232c.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "encoding/cp932_codec.h"

namespace tamber {
namespace {

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The result is the milliseconds left, 0 once the deadline has passed, capped at 2^30 so it fits
  // poll's int timeout. Callers treat 0 as expired.
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// A device without modem lines (a pseudo-terminal) answers line requests so.
bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL; }

bool SetLine(int fd, int line, bool on) {
  int bits = line;
  // This sets or clears only the given line bits and leaves errno from the ioctl for the caller to
  // test.
  return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

// Unix98 pseudo-terminal slaves have majors 136 to 143.
bool IsPseudoTerminal(int fd) {
  struct stat st{};
  // Anything that is not a character device is not treated as a pseudo-terminal.
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

}  // namespace

// paritymode_ starts as CP932 bytes, like the values Setparitymode takes. OnCreate runs while the
// port is closed.
Trs232c::Trs232c(TNotifyEvent onCreate) : paritymode_(Utf8ToCp932("無し")), OnCreate_(std::move(onCreate)) {
  if (OnCreate_) OnCreate_(*this);
}

// Closing here stops the event thread before the members it uses are destroyed.
Trs232c::~Trs232c() { Close(); }

// Fail discards both queues, releases exclusive mode and closes the device, which also drops the
// flock. It returns false, so callers can return it directly.
bool Trs232c::Fail(std::string why) {
  lastError_ = std::move(why);
  if (fd_ >= 0) {
    tcflush(fd_, TCIOFLUSH);
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
  }
  return false;
}

bool Trs232c::Open() {
  // When the port is already open, Open fails and leaves lastError_ as it was.
  if (IsOpen()) return false;
  lastError_.clear();
  const std::string path = DevicePath();
  // O_NONBLOCK makes reads and writes return at once, so every wait is a poll with a deadline.
  // O_NOCTTY keeps the port from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // EBUSY: another process holds the device with TIOCEXCL.
    lastError_ = path + ": " + (errno == EBUSY ? "the port is in use" : std::strerror(errno));
    return false;
  }
  // The advisory lock keeps out other users even where TIOCEXCL does not
  // (a privileged process passes it); TIOCEXCL keeps out those that do not lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    lastError_ = path + ": " + (errno == EWOULDBLOCK ? "the port is in use" : std::strerror(errno));
    ::close(fd);
    return false;
  }
  // From here on, every failure goes through Fail, which closes fd_.
  fd_ = fd;
  if (!isatty(fd)) return Fail(path + ": not a terminal device");
  if (ioctl(fd, TIOCEXCL) != 0) return Fail(path + ": TIOCEXCL: " + std::strerror(errno));
  // Configure has already called Fail on error, so the device is closed.
  if (!Configure()) return false;
  {
    std::lock_guard lock(rxMutex_);
    // Both the queue and the driver are emptied, so nothing from before this session is read.
    rxPending_.clear();
  }
  if (tcflush(fd_, TCIOFLUSH) != 0) return Fail(path + ": flush: " + std::strerror(errno));
  // The mask and the event character are fixed for the session. A handler assigned later for an
  // event outside the mask is not called until the next Open.
  mask_ = HandlerMask();
  openEvtchar_ = EvtChar_;
  if (mask_ != 0) {
    // Without handlers no thread runs, and Read drains the driver by itself.
    thread_ = std::make_shared<tcommthread>(fd_, mask_, openEvtchar_, this, host_);
    thread_->Start();
  }
  if (OnOpen_) OnOpen_(*this);
  return true;
}

std::uint32_t Trs232c::HandlerMask() const {
  std::uint32_t m = 0;
  if (OnBREAK_) m |= evBREAK;
  if (OnCTS_) m |= evCTS;
  if (OnDSR_) m |= evDSR;
  if (OnERR_) m |= evERR;
  if (OnRING_) m |= evRING;
  if (OnRLSD_) m |= evRLSD;
  // OnPACKET needs evRXCHAR because the packet size is checked at each received-bytes event.
  if (OnRXCHAR_ || OnPACKET_) m |= evRXCHAR;
  if (OnRXFLAG_) m |= evRXFLAG;
  if (OnTXEMPTY_) m |= evTXEMPTY;
  return m;
}

bool Trs232c::Configure() {
  // The driver's queues have fixed sizes; rxbuffsize and txbuffsize are kept
  // as requests only, but a nonsensical request fails as it would elsewhere.
  if (rxbuffsize_ < 0 || txbuffsize_ < 0) return Fail("negative queue size");
  termios t{};
  // Starting from the current attributes keeps the driver's values for fields the line settings do
  // not set.
  if (tcgetattr(fd_, &t) != 0) return Fail(std::string("tcgetattr: ") + std::strerror(errno));
  TLineSettings s;
  s.bps = bps_;
  s.charbit = charbit_;
  s.stopbits = StopBitsFromName(stopbit_);
  s.parity = ParityFromName(paritymode_);
  s.flowflag = flowflag_;
  s.XonChar = XonChar_;
  s.XoffChar = XoffChar_;
  s.EofChar = EofChar_;
  if (auto err = ApplyLineSettings(s, t)) return Fail(*err);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return Fail(std::string("tcsetattr: ") + std::strerror(errno));
  termios got{};
  if (tcgetattr(fd_, &got) != 0) return Fail(std::string("tcgetattr: ") + std::strerror(errno));
  // tcsetattr succeeds if any change took effect, so a rejected setting shows up only in the
  // read-back. The strictness flag is off for pseudo-terminals.
  if (!SameLineSettings(t, got, !IsPseudoTerminal(fd_))) return Fail("the device refused the line settings");

  // DTR and RTS as the flag word asks, unless the driver handles RTS itself.
  // A handshake on DTR has no termios equivalent; DTR is then held raised.
  const TLineControl dtr = DtrControl(flowflag_);
  // A device without modem lines is accepted; any other ioctl error fails the open.
  if (!SetLine(fd_, TIOCM_DTR, dtr != lcDisable) && !NoModemLines(errno))
    return Fail(std::string("DTR: ") + std::strerror(errno));
  // With CRTSCTS set the driver drives RTS itself, so RTS is left alone.
  if (!(t.c_cflag & CRTSCTS)) {
    const TLineControl rts = RtsControl(flowflag_);
    if (!SetLine(fd_, TIOCM_RTS, rts != lcDisable) && !NoModemLines(errno))
      return Fail(std::string("RTS: ") + std::strerror(errno));
  }

  // A negative value becomes 0, which means no waiting: a read returns only bytes already there,
  // and a write only what the driver takes at once.
  openReadinterval_ = std::max(0, readinterval_);
  openRxtimeout_ = std::max(0, rxtimeout_);
  openTxtimeout_ = std::max(0, txtimeout_);
  openFlowflag_ = flowflag_;
  return true;
}

bool Trs232c::Close() {
  if (!IsOpen()) return false;
  // Unsent and unread data are discarded before the thread is stopped.
  tcflush(fd_, TCIOFLUSH);
  if (thread_) {
    thread_->Stop();
    // The thread is stopped and joined while the descriptor is still open. When Close runs on the
    // event thread itself, Join detaches instead, and stop_ ends the loop without further use of
    // the port.
    thread_->Join();
    thread_.reset();
  }
  const int fd = fd_;
  // fd_ is -1 before OnClose runs, so the handler sees the port as closed.
  fd_ = -1;
  {
    std::lock_guard lock(rxMutex_);
    rxPending_.clear();
  }
  if (OnClose_) OnClose_(*this);
  ioctl(fd, TIOCNXCL);
  return ::close(fd) == 0;
}

bool Trs232c::Drain() {
  char chunk[4096];
  // Reading and queueing under one lock keeps the bytes in order when the
  // event thread takes them too.
  std::lock_guard lock(rxMutex_);
  // Reads until the driver is empty: EAGAIN means everything is taken and returns true, end of
  // file (0) also returns true, and any other error returns false.
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      const std::size_t before = rxPending_.size();
      // With dfNull, NUL bytes are dropped as they are queued. NoteTaken still receives n, the
      // count read from the driver, so the thread's arrival arithmetic matches the driver queue.
      if (openFlowflag_ & FlowBit(dfNull)) {
        std::copy_if(chunk, chunk + n, std::back_inserter(rxPending_), [](char c) { return c != 0; });
      } else {
        rxPending_.append(chunk, static_cast<std::size_t>(n));
      }
      if (thread_) {
        // The search starts at before, so it covers only the new bytes, and an event character
        // reported earlier is not found again.
        const bool evt = thread_->TakesBytes() &&
                         rxPending_.find(static_cast<char>(openEvtchar_), before) != std::string::npos;
        thread_->NoteTaken(static_cast<std::size_t>(n), evt);
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return n == 0;
  }
}

bool Trs232c::Read(void* buffer, std::size_t count) {
  if (!IsOpen()) return false;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(openRxtimeout_);
  std::size_t have = 0;
  // last_arrival moves only when the queue grows. Example: count 10, readinterval 50, rxtimeout
  // 1000, and 4 bytes arrive by 100 ms then nothing; until becomes 150 ms and the read fails then,
  // with the 4 bytes still queued.
  auto last_arrival = start;
  for (;;) {
    if (!Drain()) return false;
    {
      std::lock_guard lock(rxMutex_);
      // Only a full count is taken; a partial queue stays for the next call.
      if (rxPending_.size() >= count) {
        std::memcpy(buffer, rxPending_.data(), count);
        rxPending_.erase(0, count);
        return true;
      }
      if (rxPending_.size() > have) {
        have = rxPending_.size();
        last_arrival = Clock::now();
      }
    }
    auto until = deadline;
    if (openReadinterval_ > 0 && have > 0)
      until = std::min(until, last_arrival + std::chrono::milliseconds(openReadinterval_));
    const int wait = MsUntil(until);
    // A wait of 0 means the deadline or the gap limit has passed.
    if (wait == 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // The event thread may take the bytes first; look at the queue often then.
    const int r = ::poll(&p, 1, thread_ && thread_->TakesBytes() ? std::min(wait, 5) : wait);
    // After EINTR the loop goes back to draining.
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return false;
    // A hang-up while data is still readable keeps the read going; only a hang-up without data
    // ends it.
    if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) return false;
  }
}

bool Trs232c::Read(std::string& bytes, std::size_t count) {
  // Reading into a temporary leaves bytes unchanged when the read fails.
  std::string buf(count, '\0');
  if (!Read(buf.data(), count)) return false;
  bytes = std::move(buf);
  return true;
}

bool Trs232c::ReadChar(unsigned char& byte) {
  unsigned char b;
  if (!Read(&b, 1)) return false;
  byte = b;
  return true;
}

bool Trs232c::WriteChar(unsigned char byte) { return Write(&byte, 1); }

bool Trs232c::Write(const void* buffer, std::size_t count) {
  if (!IsOpen()) return false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(openTxtimeout_);
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  const bool dsr_flow = openFlowflag_ & FlowBit(dfOutxDsrFlow);
  auto fail = [&] {
    // What the driver took of a failed write must not go out later.
    tcflush(fd_, TCOFLUSH);
    return false;
  };
  while (done < count) {
    // With DSR output flow, sending waits in steps of up to 10 ms while DSR is low, until the
    // deadline. If the ioctl fails, sending goes ahead.
    if (dsr_flow) {
      int lines = 0;
      if (ioctl(fd_, TIOCMGET, &lines) == 0 && !(lines & TIOCM_DSR)) {
        if (MsUntil(deadline) == 0) return fail();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, MsUntil(deadline))));
        continue;
      }
    }
    const ssize_t n = ::write(fd_, p + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Real errors fail. EAGAIN or a zero-byte write means the driver queue is full, so the loop
    // waits for POLLOUT.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return fail();
    const int wait = MsUntil(deadline);
    if (wait == 0) return fail();
    pollfd q{fd_, POLLOUT, 0};
    // Under DSR flow the wait is capped at 10 ms, so DSR is checked again before the next write.
    const int r = ::poll(&q, 1, dsr_flow ? std::min(wait, 10) : wait);
    if (r < 0 && errno != EINTR) return fail();
    if (r > 0 && (q.revents & (POLLERR | POLLNVAL | POLLHUP))) return fail();
  }
  // Only a complete write arms evTXEMPTY.
  if (thread_) thread_->NoteWritten();
  return true;
}

int Trs232c::RxCount() const {
  if (!IsOpen()) return -1;
  int n = 0;
  // If the ioctl fails, the driver's part counts as 0, but the bytes Drain has already queued are
  // still reported.
  if (ioctl(fd_, FIONREAD, &n) != 0) n = 0;
  std::lock_guard lock(rxMutex_);
  return n + static_cast<int>(rxPending_.size());
}

int Trs232c::TxCount() const {
  if (!IsOpen()) return -1;
  int n = 0;
  if (ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
  return n;
}

bool Trs232c::SetRTS(bool on) { return IsOpen() && SetLine(fd_, TIOCM_RTS, on); }
bool Trs232c::SetDTR(bool on) { return IsOpen() && SetLine(fd_, TIOCM_DTR, on); }

}  // namespace tamber
