// Helper threads, split points and the search of a split point's moves.
#include "search/parallel.h"

#include <cstdint>
#include <cstring>

#include "board/makemove.h"
#include "board/see.h"
#include "search/limits.h"
#include "search/move_rules.h"
#include "search/node.h"
#include "search/tt.h"

namespace {

// The threads' parallel records and what booking workers reads and writes, each on cache lines of
// its own.
struct thread_pool {
  parallel_thread slots[MAX_THREADS];
  // Booking of workers and the stack of split points of every thread.
  alignas(CACHE_LINE_BYTES) spin_lock split_lock;
  alignas(CACHE_LINE_BYTES) std::atomic<int> splits_made{0};  // in the current search
  alignas(CACHE_LINE_BYTES) int thread_count = 1;
};
thread_pool pool;

int state_of(const parallel_thread& p) { return p.state.load(std::memory_order_acquire); }
void set_state(parallel_thread& p, int state) { p.state.store(state, std::memory_order_release); }

void wait_while_state(const parallel_thread& p, int state) {
  unsigned spins = 0;
  while (state_of(p) == state) spin_pause(spins);
}

// The main thread keeps polling (time limits, input) while it waits for its workers.
void main_thread_poll(search_thread& t) {
  if (t.index == 0 && t.check_countdown-- <= 0) {
    t.check_countdown += CHECK_INTERVAL;
    search_poll();
  }
}

split_point* top_split_point(parallel_thread& p) {
  const int count = p.split_count.load(std::memory_order_relaxed);
  return count > 0 ? &p.split_points[count - 1] : nullptr;
}

// A spinning thread may join a split point of `master` when it owns none, or when it waits for
// its own top split point on which the master works: the master's result is what it waits for.
bool may_serve(parallel_thread& candidate, int master) {
  if (state_of(candidate) != STATE_IDLE) return false;
  const split_point* top = top_split_point(candidate);
  return top == nullptr || top->slaves[master].load(std::memory_order_relaxed);
}

// Under the split lock: books up to SPLIT_WORKERS_MAX idle threads for sp, their indexes in
// `booked`; returns how many.
int book_workers(split_point& sp, int master, int* booked) {
  int count = 0;
  for (int i = 0; i < pool.thread_count && count < SPLIT_WORKERS_MAX; ++i) {
    if (i == master || !may_serve(pool.slots[i], master)) continue;
    set_state(pool.slots[i], STATE_BOOKED);
    sp.slaves[i].store(true, std::memory_order_relaxed);
    booked[count++] = i;
  }
  return count;
}

void fill_split_point(split_point& sp, const split_node& node, const search_thread& owner,
                      int master) {
  board_copy(sp.pos, *node.pos);
  sp.parent = owner.active;
  sp.picker = node.picker;
  sp.alpha = node.alpha;
  sp.entry_alpha = node.entry_alpha;
  sp.beta = node.beta;
  sp.best_move = node.best_move;
  sp.best_value = node.best;
  sp.moves_searched = node.moves_searched;
  sp.moves_taken = node.moves_searched;
  sp.depth = node.depth;
  sp.height = node.height;
  sp.node_type = node.node_type;
  sp.static_value = node.static_value;
  sp.in_check = node.in_check;
  sp.played = node.played;
  sp.pv = node.pv;
  sp.master = master;
  sp.stop.store(false, std::memory_order_relaxed);
  sp.exhausted.store(false, std::memory_order_relaxed);
}

// Copies whole cache lines (bytes a multiple of CACHE_LINE_BYTES, `to` on a cache line boundary)
// and writes only the cache lines that differ. Most move pairs are the same at the master's next
// split: their cache lines are not taken from the workers that read them last, nor reloaded by
// those workers.
static_assert(sizeof(split_tables::counter_moves) % CACHE_LINE_BYTES == 0);
void copy_changed_cache_lines(void* to, const void* from, std::size_t bytes) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  for (std::size_t at = 0; at < bytes; at += CACHE_LINE_BYTES)
    if (std::memcmp(d + at, s + at, CACHE_LINE_BYTES) != 0)
      std::memcpy(d + at, s + at, CACHE_LINE_BYTES);
}

// Takes every pair the master has (one of its moves set) and keeps the worker's own elsewhere.
// A pair is one word, and every slot is written: the loop runs on vectors, without branches.
static_assert(MOVE_NONE == 0 && sizeof(move[2]) == sizeof(std::uint32_t));
void merge_pairs(move (*to)[2], const move (*from)[2]) {
  for (int i = 0; i < HISTORY_SLOTS; ++i) {
    std::uint32_t theirs;
    std::uint32_t ours;
    std::memcpy(&theirs, from[i], sizeof theirs);
    std::memcpy(&ours, to[i], sizeof ours);
    const std::uint32_t kept = theirs != 0 ? theirs : ours;
    std::memcpy(to[i], &kept, sizeof kept);
  }
}

// The master's move-ordering knowledge below the node, kept with the split point: the master
// writes it once into its own memory, and each worker takes it over on its own processor.
void snapshot_master_tables(split_point& sp, const search_thread& master) {
  split_tables& s = sp.tables;
  int top = master.max_height.load(std::memory_order_relaxed);
  if (top > HEIGHT_MAX) top = HEIGHT_MAX;
  s.killer_top = top;
  for (int h = sp.height + 1; h < top; ++h) {
    s.killers[h][0] = master.killers[h][0];
    s.killers[h][1] = master.killers[h][1];
  }
  for (int h = 0; h < sp.height; ++h)
    s.current_line[h] = master.current_line[h].load(std::memory_order_relaxed);
  copy_changed_cache_lines(s.counter_moves, master.counter_moves, sizeof s.counter_moves);
  copy_changed_cache_lines(s.followup_moves, master.followup_moves, sizeof s.followup_moves);
}

// A worker starts from the master's killers below the node, its current line, and every counter
// and follow-up pair the master has.
void take_master_tables(search_thread& worker, const split_point& sp) {
  const split_tables& s = sp.tables;
  for (int h = sp.height + 1; h < s.killer_top; ++h) {
    worker.killers[h][0] = s.killers[h][0];
    worker.killers[h][1] = s.killers[h][1];
  }
  // Deepest first: a line read meanwhile is the worker's old one or, once its first entry is
  // written, the whole new path.
  for (int h = sp.height - 1; h >= 0; --h)
    worker.current_line[h].store(s.current_line[h], std::memory_order_relaxed);
  merge_pairs(worker.counter_moves, s.counter_moves);
  merge_pairs(worker.followup_moves, s.followup_moves);
}

// Done with another master's split point: the line goes back to the thread's own path, that to
// the split point it waits for (or none), and what it took over past it is cleared.
void line_cut(search_thread& t, int from, int to) {
  for (int h = to - 1; h >= from; --h) line_leave(t, h);
}

// Holding sp's lock: the thread is done with sp. The count falls last, after the lock is given
// back, so that a master seeing 0 may reuse the slot at once.
void leave_split_point(split_point& sp, int index) {
  sp.slaves[index].store(false, std::memory_order_relaxed);
  lock_release(sp.lock);
  sp.workers.fetch_sub(1, std::memory_order_release);
}

// Searches moves of sp on the thread's own board b (at sp's position) until none is left, the
// split point or its chain is stopped, or a move fails high.
void split_point_search(search_thread& t, board& b, split_point& sp) {
  // The table move is the picker's; no split is made at a single reply.
  const move_node node = move_node_of(sp.depth, sp.static_value, sp.picker->table_move,
                                      sp.node_type == PV_NODE, sp.in_check, false);
  move child[HEIGHT_MAX];
  lock_acquire(sp.lock);
  int alpha = sp.alpha;
  for (;;) {
    move m = MOVE_NONE;
    if (!sp.stop.load(std::memory_order_relaxed) && !sp.exhausted.load(std::memory_order_relaxed) &&
        !search_aborted(t)) {
      sp.picker->pos = &b;
      m = next_move(t, *sp.picker);
      if (m == MOVE_NONE) sp.exhausted.store(true, std::memory_order_relaxed);
    }
    if (m == MOVE_NONE) {
      leave_split_point(sp, t.index);
      return;
    }
    const int class_value = sp.picker->class_value;
    const int taken = ++sp.moves_taken;
    const int searched = sp.moves_searched;
    lock_release(sp.lock);

    const int new_depth = move_new_depth(node, m, b);
    const int search_depth = move_search_depth(node, m, b, new_depth, taken, class_value);
    int futility_value;
    if (move_pruned(node, m, b, new_depth, searched, class_value, alpha, futility_value)) {
      lock_acquire(sp.lock);
      if (futility_value > sp.best_value) {
        sp.best_value = futility_value;
        sp.pv[0] = MOVE_NONE;
      }
      alpha = sp.alpha;
      continue;
    }

    undo_info undo;
    make_move(b, m, undo);
    line_enter(t, sp.height, m, b.key);
    const int v = move_search(t, b, alpha, sp.beta, search_depth, new_depth, sp.height + 1, child,
                              sp.node_type, false);
    unmake_move(b, m, undo);
    line_leave(t, sp.height);

    lock_acquire(sp.lock);
    if (search_aborted(t)) {
      leave_split_point(sp, t.index);
      return;
    }
    if (sp.moves_searched < HEIGHT_MAX) sp.played[sp.moves_searched] = m;
    ++sp.moves_searched;
    if (v > sp.best_value) {
      sp.best_value = v;
      copy_line(sp.pv, m, child);
      if (v > sp.alpha) {
        sp.alpha = v;
        sp.best_move = m;
        if (v >= sp.beta) {
          sp.stop.store(true, std::memory_order_relaxed);
          leave_split_point(sp, t.index);
          return;
        }
      }
    }
    alpha = sp.alpha;
  }
}

// Spins until work is assigned (and does it), until parked (a helper then sleeps on its event),
// or, given a split point to wait for, until every thread has left it.
void idle_loop(int index, split_point* wait_target) {
  parallel_thread& self = pool.slots[index];
  search_thread& t = thread_record(index);
  split_point* const home = t.active;
  unsigned spins = 0;
  int splits_seen = pool.splits_made.load(std::memory_order_relaxed);
  for (;;) {
    const int state = state_of(self);
    if (state == STATE_PARK_REQUEST) {
      set_state(self, STATE_WAITING);
      event_wait(self.event);
      if (state_of(self) == STATE_EXIT_REQUEST) {
        set_state(self, STATE_ENDED);
        return;
      }
      set_state(self, STATE_IDLE);
      spins = 0;
      continue;
    }
    if (state == STATE_WORK_ASSIGNED) {
      split_point& sp = *t.active;
      board b;
      board_copy(b, sp.pos);
      // Read before the search: once the thread has left, the master may reuse the split point.
      const bool foreign = sp.master != index;
      const int taken_over = sp.height;
      if (foreign) take_master_tables(t, sp);
      set_state(self, STATE_SEARCHING);
      split_point_search(t, b, sp);
      if (foreign) line_cut(t, home != nullptr ? home->height : 0, taken_over);
      t.active = home;
      set_state(self, STATE_IDLE);
      spins = 0;
      continue;
    }
    if (wait_target != nullptr && wait_target->workers.load(std::memory_order_acquire) == 0) {
      // Leaving under the split lock: nobody books this thread any more once it searches.
      lock_acquire(pool.split_lock);
      const bool free = state_of(self) == STATE_IDLE;
      if (free) set_state(self, STATE_SEARCHING);
      lock_release(pool.split_lock);
      if (free) return;
      continue;
    }
    if (wait_target != nullptr) main_thread_poll(t);
    // While split points are being made a booking may come any moment: a nap would delay the
    // hand-over far beyond its own cost, so the wait starts over. Only a thread that saw no split
    // for a while naps (a machine with fewer free cores than threads gets its processors back).
    const int splits = pool.splits_made.load(std::memory_order_relaxed);
    if (splits != splits_seen) {
      splits_seen = splits;
      spins = 0;
    }
    // The main thread keeps its polls (time limits, input) regular: it never naps.
    spin_pause(spins, index != 0);
  }
}

void thread_body(int index) {
  tt_thread_slot(index);
  idle_loop(index, nullptr);
}

void clear_record(int index) {
  parallel_thread& p = pool.slots[index];
  thread_record(index).active = nullptr;
  p.split_count.store(0, std::memory_order_relaxed);
  p.started = false;
  p.state.store(STATE_PARK_REQUEST, std::memory_order_relaxed);
}

}  // namespace

parallel_thread& parallel_record(int index) { return pool.slots[index]; }

int configured_threads() { return pool.thread_count; }

int helper_threads_started() {
  int n = 0;
  for (int i = 1; i < MAX_THREADS; ++i) n += pool.slots[i].started ? 1 : 0;
  return n;
}

int thread_create(int wanted) {
  threads_exit();
  for (int i = 0; i < MAX_THREADS; ++i) clear_record(i);
  pool.slots[0].started = true;
  // The threads run 0 .. thread_count - 1: a start the system refuses ends the count there.
  while (pool.thread_count < wanted) {
    parallel_thread& p = pool.slots[pool.thread_count];
    if (!p.event_ready) p.event_ready = event_init(p.event);
    if (!p.event_ready || !thread_start(p.handle, thread_body, pool.thread_count)) break;
    wait_while_state(p, STATE_PARK_REQUEST);
    p.started = true;
    ++pool.thread_count;
  }
  return pool.thread_count;
}

int split_points_made() { return pool.splits_made.load(std::memory_order_relaxed); }

void threads_wake() {
  pool.splits_made.store(0, std::memory_order_relaxed);
  // All are signalled before any is waited for: their wake-ups overlap.
  for (int i = 1; i < pool.thread_count; ++i) {
    parallel_thread& p = pool.slots[i];
    p.split_count.store(0, std::memory_order_relaxed);
    thread_record(i).active = nullptr;
    event_signal(p.event);
  }
  for (int i = 1; i < pool.thread_count; ++i) wait_while_state(pool.slots[i], STATE_WAITING);
  parallel_thread& main = pool.slots[0];
  set_state(main, STATE_SEARCHING);
  main.split_count.store(0, std::memory_order_relaxed);
  main.started = true;
  main_thread().active = nullptr;
}

void threads_park() {
  // Every helper is asked before any is waited for: a napping helper does not hold up the rest.
  for (int i = 1; i < pool.thread_count; ++i) {
    parallel_thread& p = pool.slots[i];
    // A worker that has just left its last split point may not be idle yet: park it once it is.
    unsigned spins = 0;
    int expected = STATE_IDLE;
    while (!p.state.compare_exchange_weak(expected, STATE_PARK_REQUEST, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
      expected = STATE_IDLE;
      spin_pause(spins);
    }
  }
  for (int i = 1; i < pool.thread_count; ++i) wait_while_state(pool.slots[i], STATE_PARK_REQUEST);
}

void threads_exit() { threads_trim(1); }

void threads_trim(int count) {
  if (count < 1) count = 1;
  for (int i = count; i < MAX_THREADS; ++i) {
    parallel_thread& p = pool.slots[i];
    if (!p.started) continue;
    set_state(p, STATE_EXIT_REQUEST);
    event_signal(p.event);
    wait_while_state(p, STATE_EXIT_REQUEST);
    thread_join(p.handle);
    p.started = false;
  }
  if (pool.thread_count > count) pool.thread_count = count;
}

bool idle_thread_available(const search_thread& t) {
  for (int i = 0; i < pool.thread_count; ++i)
    if (i != t.index && may_serve(pool.slots[i], t.index)) return true;
  return false;
}

bool split_point_try(search_thread& t, split_node& node) {
  const int master = t.index;
  parallel_thread& self = pool.slots[master];
  // Only this thread changes its own split count, so the free slot is known before the lock. The
  // node and the tables are written into it first: a booked worker then starts at once instead of
  // spinning through the copy.
  const int count = self.split_count.load(std::memory_order_relaxed);
  if (count >= SPLIT_POINTS_PER_THREAD) return false;
  split_point& sp = self.split_points[count];
  fill_split_point(sp, node, t, master);
  snapshot_master_tables(sp, t);

  lock_acquire(pool.split_lock);
  if (!idle_thread_available(t)) {
    lock_release(pool.split_lock);
    return false;
  }
  for (auto& flag : sp.slaves) flag.store(false, std::memory_order_relaxed);
  set_state(self, STATE_BOOKED);
  int workers[SPLIT_WORKERS_MAX];
  const int booked = book_workers(sp, master, workers);
  self.split_count.store(count + 1, std::memory_order_relaxed);
  lock_release(pool.split_lock);

  pool.splits_made.fetch_add(1, std::memory_order_relaxed);
  sp.workers.store(1 + booked, std::memory_order_relaxed);
  t.active = &sp;
  for (int i = 0; i < booked; ++i) thread_record(workers[i]).active = &sp;
  for (int i = 0; i < booked; ++i) set_state(pool.slots[workers[i]], STATE_WORK_ASSIGNED);
  set_state(self, STATE_WORK_ASSIGNED);

  idle_loop(master, &sp);

  node.best = sp.best_value;
  node.best_move = sp.best_move;
  // A stop from outside this split point (not a cutoff found in it) leaves nothing to record.
  const bool aborted =
      stop_request.load(std::memory_order_relaxed) || split_chain_stopped(sp.parent);
  if (!aborted) {
    const board& b = *node.pos;
    if (sp.best_move != MOVE_NONE && !move_is_capture_or_promotion(sp.best_move, b))
      history_update(t, b, sp.depth, sp.height, sp.best_move, sp.moves_searched, sp.played,
                     sp.best_value >= sp.beta, sp.in_check);
    if (sp.depth > 0)
      store_result(b, sp.best_move, sp.depth, sp.best_value, sp.entry_alpha, sp.beta, sp.height,
                   sp.static_value);
  }

  lock_acquire(pool.split_lock);
  self.split_count.store(count, std::memory_order_relaxed);
  t.active = sp.parent;
  lock_release(pool.split_lock);
  return true;
}
