// Counting a query's results the plain way, fetched and counted ref by ref:
// what the tests check an index against, and the floor some benchmarks
// measure a count against. No GoogleTest here, so benchmarks may use it.
#pragma once

#include <Entry.h>
#include <Query.h>
#include <SupportDefs.h>
#include <Volume.h>

namespace test {

// The entries of the volume `device` matching `predicate`; -1 when Fetch
// fails (`status`, when given, gets what Fetch gave).
inline int64 count_query(int32 device, const char* predicate, status_t* status = nullptr)
{
	BVolume volume(device);
	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate(predicate);
	status_t fetched = query.Fetch();
	if (status != nullptr)
		*status = fetched;
	if (fetched != B_OK)
		return -1;
	int64 count = 0;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK)
		count++;
	return count;
}

}  // namespace test
