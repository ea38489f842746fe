/*
 * Runs the port's event thread. Execute waits with poll on an eventfd used for wake-ups and on the
 * port descriptor, then compares queue counts and either the interrupt counters or the modem lines
 * with the values it saw last, and masks the differences into event bits. Each non-empty batch
 * goes to Deliver. Deliver either runs the batch on the thread or wraps it in a hand-over for the
 * host, which it records so Stop can cancel it. RunDelivery calls the owner's handlers in a fixed
 * order and checks stop_ after each one, because a handler may close the port.
 */
#include "serial/comm_thread.h"

#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "serial/rs232c.h"
#include "serial/serial_event_host.h"

namespace tamber {
namespace {

// This is the poll timeout while some watched state has no readiness to wake on (unread bytes, a
// pending send, counters or lines); otherwise the wait is unbounded.
constexpr int kWatchPeriodMs = 10;
// These events can be seen only through TIOCGICOUNT, or through TIOCMGET as a fallback.
constexpr std::uint32_t kLineEvents = evCTS | evDSR | evRLSD | evRING;
// Breaks and line errors come only from the counters, so without TIOCGICOUNT the only evERR left
// is the one for a failed wait.
constexpr std::uint32_t kCounterEvents = kLineEvents | evBREAK | evERR;

}  // namespace

tcommthread::tcommthread(int fd, std::uint32_t mask, unsigned char evtChar, Trs232c* owner,
                         TSerialEventHost* host)
    : fd_(fd), mask_(mask), evtChar_(evtChar), owner_(owner), host_(host) {
  // The eventfd is non-blocking, so neither a wake nor the read that clears it can block. If
  // creation fails, wakeFd_ stays negative: poll ignores that entry and Wake does nothing.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

tcommthread::~tcommthread() {
  // The last reference may be the thread's own copy, dropped on the thread itself; Join then
  // detaches instead of joining itself.
  if (thread_.joinable()) {
    Stop();
    Join();
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void tcommthread::Start() {
  // The thread keeps the object alive for as long as it runs. It waits for
  // the assignment to thread_, which it may detach itself.
  std::lock_guard lock(startMutex_);
  thread_ = std::thread([self = shared_from_this()] { self->Execute(); });
}

void tcommthread::Wake() {
  const std::uint64_t one = 1;
  // Adding 1 to the counter makes the eventfd readable, so a blocked poll returns; several wakes
  // add up and one read in Execute clears them all.
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

void tcommthread::Stop() {
  // stop_ is set before the wake, so the loop, which tests stop_ right after poll returns, sees
  // it.
  stop_ = true;
  Wake();
  // Deliver tests stop_ under this same lock before it publishes handover_, so a hand-over is
  // either cancelled here or never published.
  std::lock_guard lock(handoverMutex_);
  if (handover_) handover_->Cancel();
}

void tcommthread::Join() {
  if (!thread_.joinable()) return;
  // A handler that closes the port from the thread itself lands here; joining would deadlock, so
  // the thread is detached and left to end.
  if (runningId_.load() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void tcommthread::NoteTaken(std::size_t n, bool sawEvtChar) {
  // Drain calls this under rxMutex_, from either thread. The running total lets Execute cancel out
  // bytes that left the driver queue through Drain.
  taken_ += n;
  if (sawEvtChar) evtSeen_ = true;
}

void tcommthread::NoteWritten() {
  // When evTXEMPTY is not watched, Execute never checks the output queue, so no flag is set.
  if (!(mask_ & evTXEMPTY)) return;
  txPending_ = true;
  Wake();
}

void tcommthread::Execute() {
  { std::lock_guard lock(startMutex_); }
  runningId_ = std::this_thread::get_id();
  // evRXFLAG needs the receive counts as well, because the event character is found among the
  // bytes Drain takes.
  const bool watch_rx = mask_ & (evRXCHAR | evRXFLAG);
  // Open emptied the queues before the thread was made, so whatever is queued
  // by the time it first looks has arrived since and is reported.
  int last_q = 0;
  std::uint64_t last_taken = 0;

  // Baselines are taken before the loop, so only later changes count.
  serial_icounter_struct last_icount{};
  bool icount = false, lines = false;
  int last_lines = 0;
  if (mask_ & kCounterEvents) {
    icount = ioctl(fd_, TIOCGICOUNT, &last_icount) == 0;
    // Polling the modem lines is the fallback when the counters cannot be read; it sees no breaks
    // or line errors.
    if (!icount && (mask_ & kLineEvents)) lines = ioctl(fd_, TIOCMGET, &last_lines) == 0;
  }

  bool failed = false;
  while (!stop_) {
    // Draining before the wait takes any bytes already in the driver and checks them for the event
    // character before poll could block.
    if (TakesBytes() && owner_ && !owner_->Drain()) {
      failed = true;
      break;
    }
    // While bytes sit unread (last_q > 0), POLLIN would stay set and poll would spin, so the port
    // is left out of the poll and the count is sampled every period instead.
    const bool periodic = (watch_rx && last_q > 0) || txPending_ || icount || lines;
    // Even with no requested events, poll still reports POLLHUP, POLLERR and POLLNVAL on the port.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, static_cast<short>(watch_rx && last_q == 0 ? POLLIN : 0), 0}};
    const int r = ::poll(fds, 2, periodic ? kWatchPeriodMs : -1);
    if (stop_) break;
    if (r < 0) {
      // When a signal interrupts the wait, the loop retries without sampling anything.
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    // Reading the eventfd resets its counter, so the next poll blocks again.
    if (fds[0].revents & POLLIN) {
      std::uint64_t v;
      (void)!::read(wakeFd_, &v, sizeof v);
    }
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      failed = true;
      break;
    }
    if (TakesBytes() && owner_ && !owner_->Drain()) {
      failed = true;
      break;
    }

    std::uint32_t events = 0;
    if (watch_rx) {
      int q = 0;
      if (ioctl(fd_, FIONREAD, &q) != 0) {
        failed = true;
        break;
      }
      const std::uint64_t taken = taken_;
      // Arrivals are the growth of the driver queue plus the bytes taken since the last pass.
      // Example: last_q 5, q 2 and 4 taken gives 2 - 5 + 4 = 1 > 0, so evRXCHAR fires. A Drain
      // from either thread lowers q and raises taken by the same amount, so it cancels out.
      if (static_cast<long long>(q) - last_q + static_cast<long long>(taken - last_taken) > 0) events |= evRXCHAR;
      last_q = q;
      last_taken = taken;
      // The exchange clears the flag, so each sighting is reported once.
      if (evtSeen_.exchange(false)) events |= evRXFLAG;
    }
    if (txPending_) {
      int outq = 0;
      // txPending_ clears only when TIOCOUTQ reads 0, so evTXEMPTY fires once per write. A failed
      // ioctl leaves the flag set for the next period.
      if (ioctl(fd_, TIOCOUTQ, &outq) == 0 && outq == 0) {
        txPending_ = false;
        events |= evTXEMPTY;
      }
    }
    if (icount) {
      serial_icounter_struct c{};
      if (ioctl(fd_, TIOCGICOUNT, &c) == 0) {
        // The counters only grow, so any difference means at least one occurrence, even when a
        // line went back to its old level.
        if (c.cts != last_icount.cts) events |= evCTS;
        if (c.dsr != last_icount.dsr) events |= evDSR;
        if (c.dcd != last_icount.dcd) events |= evRLSD;
        if (c.rng != last_icount.rng) events |= evRING;
        if (c.brk != last_icount.brk) events |= evBREAK;
        if (c.frame != last_icount.frame || c.overrun != last_icount.overrun ||
            c.parity != last_icount.parity || c.buf_overrun != last_icount.buf_overrun)
          events |= evERR;
        last_icount = c;
      }
    } else if (lines) {
      int now = 0;
      if (ioctl(fd_, TIOCMGET, &now) == 0) {
        const int changed = now ^ last_lines;
        if (changed & TIOCM_CTS) events |= evCTS;
        if (changed & TIOCM_DSR) events |= evDSR;
        if (changed & TIOCM_CD) events |= evRLSD;
        // Only a rising ring indicator counts, while CTS, DSR and carrier count on either edge. A
        // change undone within one period is not seen here.
        if (changed & now & TIOCM_RI) events |= evRING;
        last_lines = now;
      }
    }
    // This drops changes that the counters show for events no handler watches.
    events &= mask_;
    if (events) Deliver(events);
  }
  // An ending caused by a stop request is not a failure. A real failure delivers evERR once,
  // whether or not it is in mask_, and the thread ends.
  if (failed && !stop_) Deliver(evERR);
}

void tcommthread::Deliver(std::uint32_t events) {
  if (!host_) {
    // Without a host, the handlers run here on the event thread.
    RunDelivery(events);
    return;
  }
  // The closure holds a shared reference, so the object outlives a delivery the host runs later.
  auto handover = std::make_shared<TSerialHandOver>(
      [self = shared_from_this(), events] { self->RunDelivery(events); });
  {
    std::lock_guard lock(handoverMutex_);
    // If Stop has already run, it could never cancel this hand-over, so it is dropped.
    if (stop_) return;
    handover_ = handover;
  }
  // handover_ stays published until this call returns, so a Stop in the meantime can cancel it;
  // the lock is not held across the call.
  host_->Deliver(handover);
  std::lock_guard lock(handoverMutex_);
  handover_.reset();
}

void tcommthread::RunDelivery(std::uint32_t events) {
  // The owner stays valid while the thread is not stopping: Close stops the
  // thread first, and a handler may close the port, so look again after each.
  if (stop_) return;
  // Handlers read this back through EventMask.
  events_ = events;
  const auto call = [&](const Trs232c::TNotifyEvent& (Trs232c::*handler)() const) {
    if (stop_) return false;
    const auto& h = (owner_->*handler)();
    if (h) {
      const auto keep = h;  // the handler may replace itself
      keep(*this);
    }
    // Returning false ends the batch as soon as a handler has stopped the thread, for example by
    // closing the port.
    return !stop_;
  };
  if ((events & evBREAK) && !call(&Trs232c::OnBREAK)) return;
  if ((events & evCTS) && !call(&Trs232c::OnCTS)) return;
  if ((events & evDSR) && !call(&Trs232c::OnDSR)) return;
  if ((events & evERR) && !call(&Trs232c::OnERR)) return;
  if ((events & evRING) && !call(&Trs232c::OnRING)) return;
  if ((events & evRLSD) && !call(&Trs232c::OnRLSD)) return;
  if (events & evRXCHAR) {
    rxCount_ = owner_->RxCount();
    // Example: with packetsize 16 and RxCount 20, OnPACKET runs and the OnRXCHAR that follows sees
    // RxCountAtEvent 0. With packetsize 0 the packet handler never runs.
    if (owner_->OnPACKET() && owner_->packetsize() != 0 && rxCount_ >= owner_->packetsize()) {
      rxCount_ = 0;
      if (!call(&Trs232c::OnPACKET)) return;
    }
    if (!call(&Trs232c::OnRXCHAR)) return;
  }
  if ((events & evRXFLAG) && !call(&Trs232c::OnRXFLAG)) return;
  if ((events & evTXEMPTY) && !call(&Trs232c::OnTXEMPTY)) return;
}

}  // namespace tamber
