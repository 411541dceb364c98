// The clipboard and the primary selection on Wayland. Offering a text makes
// a data source with the text types and sets it as the seat's selection;
// the compositor then asks us to write the text into a pipe for each
// reader. Reading another program's text asks its offer to write into a
// pipe of ours, which the asking thread reads, waiting a bounded time.
#include "WaylandClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <Errors.h>
#include <OS.h>

#include <wayland-client.h>

#include "WaylandDisplay.h"
#include "WaylandGlobals.h"
#include "primary-selection-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

// A program that never answers must not freeze a text field for long.
constexpr bigtime_t kAnswerWait = 2000000;
// Nothing a text field takes is anywhere near this; a larger answer is a
// fault of its sender, not a text.
constexpr size_t kLargestText = 16 * 1024 * 1024;

// The types we offer and accept, the one we prefer first.
const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
	"TEXT", "STRING"};

// Writes the text and closes the pipe, on a thread of its own: a reader
// that is slow to read must not stall the event thread. SIGPIPE from a
// reader that went away stays with this thread and is taken back.
void write_in_background(int fd, std::string text)
{
	std::thread([fd, text = std::move(text)] {
		sigset_t pipeSignal;
		sigemptyset(&pipeSignal);
		sigaddset(&pipeSignal, SIGPIPE);
		pthread_sigmask(SIG_BLOCK, &pipeSignal, NULL);
		int flags = fcntl(fd, F_GETFL);
		if (flags >= 0)
			fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
		size_t done = 0;
		while (done < text.size()) {
			ssize_t n = write(fd, text.data() + done, text.size() - done);
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0) {
				if (errno == EPIPE) {
					timespec none = {};
					sigtimedwait(&pipeSignal, NULL, &none);
				}
				break;
			}
			done += (size_t)n;
		}
		close(fd);
	}).detach();
}

}  // namespace

Clipboard::Clipboard(Globals* globals, wl_seat* seat) : fGlobals(globals)
{
	if (globals->dataDevices != NULL) {
		static const wl_data_device_listener listener = {.data_offer = DataOffer,
			.enter = DataEnter, .leave = DataLeave, .motion = DataMotion, .drop = DataDrop,
			.selection = DataSelection};
		fDevice = wl_data_device_manager_get_data_device(globals->dataDevices, seat);
		wl_data_device_add_listener(fDevice, &listener, this);
	}
	if (globals->primarySelections != NULL) {
		static const zwp_primary_selection_device_v1_listener listener = {
			.data_offer = PrimaryOffer, .selection = PrimarySelection};
		fPrimaryDevice = zwp_primary_selection_device_manager_v1_get_device(
			globals->primarySelections, seat);
		zwp_primary_selection_device_v1_add_listener(fPrimaryDevice, &listener, this);
	}
}

Clipboard::~Clipboard()
{
	for (int which = 0; which < 2; which++) {
		DestroyOffer((Display::Selection)which, fSelection[which]);
		Cancelled((Display::Selection)which, fSource[which]);
	}
	if (fDevice != NULL)
		wl_data_device_destroy(fDevice);
	if (fPrimaryDevice != NULL)
		zwp_primary_selection_device_v1_destroy(fPrimaryDevice);
}

bool Clipboard::Supported(Display::Selection which) const
{
	return which == Display::kClipboard ? fDevice != NULL : fPrimaryDevice != NULL;
}

status_t Clipboard::Offer(Display::Selection which, const std::string& text, uint32 serial)
{
	if (!Supported(which))
		return B_NOT_SUPPORTED;
	Cancelled(which, fSource[which]);
	if (which == Display::kClipboard) {
		static const wl_data_source_listener listener = {.target = SourceTarget,
			.send = SourceSend, .cancelled = SourceCancelled,
			.dnd_drop_performed = SourceDropPerformed, .dnd_finished = SourceFinished,
			.action = SourceAction};
		wl_data_source* source = wl_data_device_manager_create_data_source(fGlobals->dataDevices);
		wl_data_source_add_listener(source, &listener, this);
		for (const char* type : kTextTypes)
			wl_data_source_offer(source, type);
		wl_data_device_set_selection(fDevice, source, serial);
		fSource[which] = source;
	} else {
		static const zwp_primary_selection_source_v1_listener listener = {
			.send = PrimarySend, .cancelled = PrimaryCancelled};
		zwp_primary_selection_source_v1* source
			= zwp_primary_selection_device_manager_v1_create_source(fGlobals->primarySelections);
		zwp_primary_selection_source_v1_add_listener(source, &listener, this);
		for (const char* type : kTextTypes)
			zwp_primary_selection_source_v1_offer(source, type);
		zwp_primary_selection_device_v1_set_selection(fPrimaryDevice, source, serial);
		fSource[which] = source;
	}
	fText[which] = text;
	return B_OK;
}

status_t Clipboard::Request(Display::Selection which, std::string* text, int* fd)
{
	*fd = -1;
	if (!Supported(which))
		return B_NOT_SUPPORTED;
	if (fSource[which] != NULL) {
		*text = fText[which];
		return B_OK;
	}
	void* offer = fSelection[which];
	const char* type = offer != NULL ? TextType(offer) : NULL;
	if (type == NULL) {
		text->clear();
		return B_OK;
	}
	int pipeFds[2];
	if (pipe2(pipeFds, O_CLOEXEC) != 0)
		return status_from_errno(errno);
	if (which == Display::kClipboard)
		wl_data_offer_receive(static_cast<wl_data_offer*>(offer), type, pipeFds[1]);
	else
		zwp_primary_selection_offer_v1_receive(static_cast<zwp_primary_selection_offer_v1*>(offer),
			type, pipeFds[1]);
	// The request carries a copy of the write end; ours must be gone once
	// it is sent, or the reader would never see the end of the text.
	wl_display_flush(fGlobals->display);
	close(pipeFds[1]);
	*fd = pipeFds[0];
	return B_OK;
}

status_t Clipboard::ReadOffer(int fd, std::string* text)
{
	std::string got;
	bigtime_t deadline = system_time() + kAnswerWait;
	status_t status = B_OK;
	char chunk[4096];
	for (;;) {
		bigtime_t left = deadline - system_time();
		if (left <= 0) {
			status = B_TIMED_OUT;
			break;
		}
		pollfd pfd = {fd, POLLIN, 0};
		int ready = poll(&pfd, 1, (int)(left / 1000) + 1);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready < 0) {
			status = status_from_errno(errno);
			break;
		}
		if (ready == 0)
			continue;
		ssize_t n = read(fd, chunk, sizeof(chunk));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			status = status_from_errno(errno);
			break;
		}
		if (n == 0)
			break;
		if (got.size() + (size_t)n > kLargestText) {
			status = B_NO_MEMORY;
			break;
		}
		got.append(chunk, (size_t)n);
	}
	close(fd);
	if (status == B_OK)
		*text = std::move(got);
	return status;
}

void Clipboard::SetSelectionOffer(Display::Selection which, void* offer)
{
	if (fSelection[which] != offer)
		DestroyOffer(which, fSelection[which]);
	fSelection[which] = offer;
}

void Clipboard::DestroyOffer(Display::Selection which, void* offer)
{
	if (offer == NULL)
		return;
	fOfferTypes.erase(offer);
	if (which == Display::kClipboard)
		wl_data_offer_destroy(static_cast<wl_data_offer*>(offer));
	else
		zwp_primary_selection_offer_v1_destroy(static_cast<zwp_primary_selection_offer_v1*>(offer));
}

const char* Clipboard::TextType(void* offer) const
{
	auto found = fOfferTypes.find(offer);
	if (found == fOfferTypes.end())
		return NULL;
	for (const char* type : kTextTypes)
		if (std::find(found->second.begin(), found->second.end(), type) != found->second.end())
			return type;
	return NULL;
}

void Clipboard::Cancelled(Display::Selection which, void* source)
{
	if (source == NULL)
		return;
	if (which == Display::kClipboard)
		wl_data_source_destroy(static_cast<wl_data_source*>(source));
	else
		zwp_primary_selection_source_v1_destroy(static_cast<zwp_primary_selection_source_v1*>(source));
	if (fSource[which] == source) {
		fSource[which] = NULL;
		fText[which].clear();
	}
}

void Clipboard::Send(Display::Selection which, const char* type, int fd)
{
	bool text = std::any_of(std::begin(kTextTypes), std::end(kTextTypes),
		[&](const char* t) { return strcmp(t, type) == 0; });
	if (!text) {
		close(fd);
		return;
	}
	write_in_background(fd, fText[which]);
}

// --- wl_data_device -----------------------------------------------------

void Clipboard::DataOffer(void* data, wl_data_device*, wl_data_offer* offer)
{
	static const wl_data_offer_listener listener = {.offer = OfferType,
		.source_actions = OfferSourceActions, .action = OfferAction};
	static_cast<Clipboard*>(data)->AddOffer(offer);
	wl_data_offer_add_listener(offer, &listener, data);
}

void Clipboard::DataEnter(void* data, wl_data_device*, uint32_t, wl_surface*, int32_t, int32_t,
	wl_data_offer* offer)
{
	// Nothing is dropped on us; the drag's offer is kept only to be
	// destroyed when the drag leaves.
	Clipboard* self = static_cast<Clipboard*>(data);
	self->fDragOffer = offer;
}

void Clipboard::DataLeave(void* data, wl_data_device*)
{
	Clipboard* self = static_cast<Clipboard*>(data);
	if (self->fDragOffer != NULL && self->fDragOffer != self->fSelection[Display::kClipboard])
		self->DestroyOffer(Display::kClipboard, self->fDragOffer);
	self->fDragOffer = NULL;
}

void Clipboard::DataSelection(void* data, wl_data_device*, wl_data_offer* offer)
{
	static_cast<Clipboard*>(data)->SetSelectionOffer(Display::kClipboard, offer);
}

void Clipboard::OfferType(void* data, wl_data_offer* offer, const char* type)
{
	static_cast<Clipboard*>(data)->AddOfferType(offer, type);
}

void Clipboard::SourceSend(void* data, wl_data_source*, const char* type, int32_t fd)
{
	static_cast<Clipboard*>(data)->Send(Display::kClipboard, type, fd);
}

void Clipboard::SourceCancelled(void* data, wl_data_source* source)
{
	static_cast<Clipboard*>(data)->Cancelled(Display::kClipboard, source);
}

// --- zwp_primary_selection_device_v1 -------------------------------------

void Clipboard::PrimaryOffer(void* data, zwp_primary_selection_device_v1*,
	zwp_primary_selection_offer_v1* offer)
{
	static const zwp_primary_selection_offer_v1_listener listener = {.offer = PrimaryOfferType};
	static_cast<Clipboard*>(data)->AddOffer(offer);
	zwp_primary_selection_offer_v1_add_listener(offer, &listener, data);
}

void Clipboard::PrimarySelection(void* data, zwp_primary_selection_device_v1*,
	zwp_primary_selection_offer_v1* offer)
{
	static_cast<Clipboard*>(data)->SetSelectionOffer(Display::kPrimary, offer);
}

void Clipboard::PrimaryOfferType(void* data, zwp_primary_selection_offer_v1* offer, const char* type)
{
	static_cast<Clipboard*>(data)->AddOfferType(offer, type);
}

void Clipboard::PrimarySend(void* data, zwp_primary_selection_source_v1*, const char* type,
	int32_t fd)
{
	static_cast<Clipboard*>(data)->Send(Display::kPrimary, type, fd);
}

void Clipboard::PrimaryCancelled(void* data, zwp_primary_selection_source_v1* source)
{
	static_cast<Clipboard*>(data)->Cancelled(Display::kPrimary, source);
}

// --- the Display calls ----------------------------------------------------

status_t WaylandDisplay::SetSelectionText(Selection which, const std::string& text)
{
	status_t status = B_NOT_SUPPORTED;
	Call([&] {
		if (fClipboard == NULL)
			return;
		status = fClipboard->Offer(which, text, fInputSerial);
		wl_display_flush(fDisplay);
	});
	return status;
}

status_t WaylandDisplay::GetSelectionText(Selection which, std::string* text)
{
	status_t status = B_NOT_SUPPORTED;
	int fd = -1;
	Call([&] {
		if (fClipboard != NULL)
			status = fClipboard->Request(which, text, &fd);
	});
	if (status != B_OK || fd < 0)
		return status;
	return Clipboard::ReadOffer(fd, text);
}

}  // namespace platform::wayland
