// Runs numbered tasks on the machine's cores: each thread takes the next task not yet
// taken, so a slower or busier core simply does fewer. The first error raised by a task
// is raised again in the caller once every thread has stopped (tasks not yet started
// are then skipped).
#pragma once

#include <cstddef>
#include <functional>

// The number of threads RunTasks uses at most: the cores, but no more than four.
unsigned TaskThreads();

void RunTasks(size_t Count, const std::function<void(size_t)>& Task);
