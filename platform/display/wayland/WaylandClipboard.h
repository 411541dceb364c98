// The clipboard (wl_data_device) and the primary selection
// (zwp_primary_selection_v1, where the compositor offers it) of one seat:
// the text this process offers, and the offers other programs made.
//
// Threads: the backend's event thread makes every call except ReadOffer,
// which the asking thread runs on the pipe Request handed it, so a slow
// owner never stalls the event thread. The texts written to a reader are
// copies handed to a short-lived writer thread each.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <Display.h>
#include <SupportDefs.h>

struct wl_data_device;
struct wl_surface;
struct wl_data_offer;
struct wl_data_source;
struct wl_seat;
struct zwp_primary_selection_device_v1;
struct zwp_primary_selection_offer_v1;
struct zwp_primary_selection_source_v1;

namespace platform::wayland {

struct Globals;

class Clipboard {
public:
	Clipboard(Globals* globals, wl_seat* seat);
	~Clipboard();

	Clipboard(const Clipboard&) = delete;
	Clipboard& operator=(const Clipboard&) = delete;

	bool Supported(Display::Selection which) const;

	// Offers `text` as the selection; `serial` is that of the input event
	// that asked for it, as the compositor wants.
	status_t Offer(Display::Selection which, const std::string& text, uint32 serial);

	// Our own offer's text into `text` (and *fd = -1), nothing when no
	// program offers a text, or the read end of a pipe the owner writes
	// its text into: the caller reads it with ReadOffer.
	status_t Request(Display::Selection which, std::string* text, int* fd);

	// Any thread: reads the pipe to its end within a bounded time, then
	// closes it.
	static status_t ReadOffer(int fd, std::string* text);

private:
	// The offers announced so far, with the types each carries.
	void AddOffer(void* offer) { fOfferTypes[offer]; }
	void AddOfferType(void* offer, const char* type) { fOfferTypes[offer].push_back(type); }
	void SetSelectionOffer(Display::Selection which, void* offer);
	void DestroyOffer(Display::Selection which, void* offer);
	// The best text type of an offer, NULL when it has none.
	const char* TextType(void* offer) const;
	void Cancelled(Display::Selection which, void* source);
	void Send(Display::Selection which, const char* type, int fd);

	static void DataOffer(void* data, wl_data_device*, wl_data_offer* offer);
	static void DataEnter(void* data, wl_data_device*, uint32_t, wl_surface*, int32_t,
		int32_t, wl_data_offer* offer);
	static void DataLeave(void* data, wl_data_device*);
	static void DataMotion(void*, wl_data_device*, uint32_t, int32_t, int32_t) {}
	static void DataDrop(void*, wl_data_device*) {}
	static void DataSelection(void* data, wl_data_device*, wl_data_offer* offer);
	static void OfferType(void* data, wl_data_offer* offer, const char* type);
	static void OfferSourceActions(void*, wl_data_offer*, uint32_t) {}
	static void OfferAction(void*, wl_data_offer*, uint32_t) {}
	static void SourceTarget(void*, wl_data_source*, const char*) {}
	static void SourceSend(void* data, wl_data_source* source, const char* type, int32_t fd);
	static void SourceCancelled(void* data, wl_data_source* source);
	static void SourceDropPerformed(void*, wl_data_source*) {}
	static void SourceFinished(void*, wl_data_source*) {}
	static void SourceAction(void*, wl_data_source*, uint32_t) {}

	static void PrimaryOffer(void* data, zwp_primary_selection_device_v1*,
		zwp_primary_selection_offer_v1* offer);
	static void PrimarySelection(void* data, zwp_primary_selection_device_v1*,
		zwp_primary_selection_offer_v1* offer);
	static void PrimaryOfferType(void* data, zwp_primary_selection_offer_v1* offer,
		const char* type);
	static void PrimarySend(void* data, zwp_primary_selection_source_v1* source,
		const char* type, int32_t fd);
	static void PrimaryCancelled(void* data, zwp_primary_selection_source_v1* source);

	Globals* fGlobals;
	wl_data_device* fDevice = NULL;
	zwp_primary_selection_device_v1* fPrimaryDevice = NULL;
	std::map<void*, std::vector<std::string>> fOfferTypes;
	void* fDragOffer = NULL;
	// Per selection (kClipboard, kPrimary): the offer that is the
	// selection now, our source while we own it, and the text it offers.
	void* fSelection[2] = {NULL, NULL};
	void* fSource[2] = {NULL, NULL};
	std::string fText[2];
};

}  // namespace platform::wayland
