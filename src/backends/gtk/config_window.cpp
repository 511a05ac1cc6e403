/*
 * Builds the configuration window's GTK widget tree from the panel model and keeps the two in
 * step. The constructor assembles the optional banner, a notebook whose pages come from the
 * per-page builders, the publisher link and the button column. It then installs Refresh as the
 * model's onChange and runs it once. User actions travel from GTK signals into the model through
 * the check and radio bindings and the spin, scale and effect-list handlers. Refresh writes the
 * model back into the widgets with updating_ set, so the signals it causes are ignored. Widgets
 * are named after their controls so that Find can reach them later.
 */
#include "backends/gtk/config_window.h"

#include <gtk/gtk.h>

#include <array>
#include <cmath>

#include "base/effects.h"
#include "backends/gtk/about_window.h"
#include "backends/gtk/gtk_widgets.h"
#include "settings/panel_captions.h"
#include "settings/panel_preview.h"

namespace gb {

namespace {

// Used as the window title when the strings carry an empty Title.
constexpr const char* kDefaultTitle = "Screen Saver";
// The banner image area is requested at this size, and a larger banner picture is cropped to it
// around its centre.
constexpr Size kBannerSize{468, 60};
// Column indices of the effect list store; kColumnCount is the number of columns passed to
// gtk_list_store_new.
enum { kColumnTicked, kColumnName, kColumnCount };

GtkWidget* VBox(int spacing = 4) { return gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing); }
GtkWidget* HBox(int spacing = 6) { return gtk_box_new(GTK_ORIENTATION_HORIZONTAL, spacing); }

// Runs on the banner box's realize signal, the first moment it has a GdkWindow whose cursor can be
// set. The window keeps its own reference to the cursor, so the local one is dropped.
void SetHandCursor(GtkWidget* widget, void*) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer");
  gdk_window_set_cursor(window, hand);
  if (hand) g_object_unref(hand);
}

// The part of the picture a box of `box` shows when the picture is centred in it.
Bitmap32 CentredCrop(const Bitmap32& picture, Size box) {
  // A picture that already fits both ways is returned whole, neither enlarged nor padded.
  if (picture.width() <= box.width && picture.height() <= box.height) return picture;
  // Each side is cut only where it overflows. A 600×80 picture gives w=468, h=60, x0=66, y0=10. A
  // 400×100 picture gives w=400, h=60, x0=0, y0=20.
  const int32_t w = std::min(picture.width(), box.width);
  const int32_t h = std::min(picture.height(), box.height);
  const int32_t x0 = (picture.width() - w) / 2;
  const int32_t y0 = (picture.height() - h) / 2;
  Bitmap32 crop(w, h);
  // Each crop row copies w pixels from source row y0+y, starting at column x0.
  for (int32_t y = 0; y < h; ++y) std::copy_n(picture.Row(y0 + y) + x0, w, crop.Row(y));
  return crop;
}

}  // namespace

// Ties a GTK check button to the model's check of the same name and carries the window for the
// static toggled handler. It is held by unique_ptr in checks_, so its address, passed as signal
// data, stays fixed while the vector grows.
struct ConfigWindow::CheckBinding {
  ConfigWindow* window;
  CheckBox* box;
  GtkWidget* widget;
};

// The radio counterpart of CheckBinding, kept in radios_ for the same address stability.
struct ConfigWindow::RadioBinding {
  ConfigWindow* window;
  RadioButton* button;
  GtkWidget* widget;
};

ConfigWindow::ConfigWindow(ConfigPanel& panel, PanelContent content, Shell& shell, GtkScreen& preview)
    : panel_(panel), content_(std::move(content)), shell_(shell), preview_(preview) {
  window_ = Name(gtk_window_new(GTK_WINDOW_TOPLEVEL), "TSSWindow");
  // Sinks the floating reference, so window_ stays valid until the destructor's own unref, which
  // follows gtk_widget_destroy.
  g_object_ref_sink(window_);
  const std::string& title = content_.strings->Title;
  gtk_window_set_title(GTK_WINDOW(window_), title.empty() ? kDefaultTitle : title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_icon_name(GTK_WINDOW(window_), "glimmerbox");

  GtkWidget* cfgBox = Name(VBox(0), "CfgBox");
  // Only content that carries a banner gets the banner row at the top.
  if (content_.banner) gtk_box_pack_start(GTK_BOX(cfgBox), BuildBanner(), FALSE, FALSE, 0);
  GtkWidget* controls = Name(HBox(10), "ConfigControlsPanel");
  gtk_container_set_border_width(GTK_CONTAINER(controls), 8);
  GtkWidget* left = VBox(6);
  gtk_box_pack_start(GTK_BOX(left), BuildPages(), TRUE, TRUE, 0);
  GtkWidget* link = Name(gtk_label_new(nullptr), "Link");
  // The anchor's href is a fixed placeholder. The activate-link handler ignores it and opens
  // publisherPage, returning TRUE so GTK does not try to open the href itself.
  gtk_label_set_markup(GTK_LABEL(link), (std::string("<a href=\"publisher\">") + CaptionOf("Link").text + "</a>").c_str());
  gtk_label_set_xalign(GTK_LABEL(link), 0);
  g_signal_connect(link, "activate-link", G_CALLBACK(+[](GtkLabel*, gchar*, gpointer self) -> gboolean {
                     auto* w = static_cast<ConfigWindow*>(self);
                     w->shell_.Open(w->content_.publisherPage);
                     return TRUE;
                   }), this);
  gtk_box_pack_start(GTK_BOX(left), link, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(controls), left, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(controls), BuildButtons(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(cfgBox), controls, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), cfgBox);

  // Escape and all three Enter keys press Close and stop there. Any other key returns FALSE and
  // goes on to the focused widget.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                     switch (event->keyval) {
                       case GDK_KEY_Escape:
                       case GDK_KEY_Return:
                       case GDK_KEY_KP_Enter:
                       case GDK_KEY_ISO_Enter:
                         static_cast<ConfigWindow*>(self)->PressClose();
                         return TRUE;
                       default:
                         return FALSE;
                     }
                   }), this);
  // Returning TRUE keeps GTK from destroying the window. The close box runs Close's handler
  // instead, and onClose decides what happens.
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<ConfigWindow*>(self)->PressClose();
                     return TRUE;
                   }), this);
  // Connected after the default handler, so it runs once the window has painted. firstFrameSeen_
  // makes onFirstFrame fire only on the first draw, and FALSE lets further handlers run.
  g_signal_connect_after(window_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer self) -> gboolean {
                           auto* w = static_cast<ConfigWindow*>(self);
                           if (!w->firstFrameSeen_) {
                             w->firstFrameSeen_ = true;
                             if (w->onFirstFrame) w->onFirstFrame();
                           }
                           return FALSE;
                         }), this);

  // Shows the contents only. The window itself appears when Show is called.
  gtk_widget_show_all(cfgBox);
  panel_.onChange = [this] { Refresh(); };
  // The first Refresh replaces the widgets' built-in defaults, such as unticked list rows and the
  // spin at 1, with the model's state.
  Refresh();
}

ConfigWindow::~ConfigWindow() {
  // Cleared first so the model cannot call Refresh on a window that is being torn down.
  panel_.onChange = nullptr;
  // Drops the top-level window's handlers that carry this as data, so destroying the window sends
  // nothing back into this object.
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  // The tree view holds its own reference to the store. This unref drops the one taken by
  // gtk_list_store_new in BuildEffects.
  if (effects_) g_object_unref(effects_);
}

GtkWidget* ConfigWindow::Name(GtkWidget* widget, const char* name) {
  gtk_widget_set_name(widget, name);
  return widget;
}

// Looks widgets up by the names Name gave them. Every name passed to Find elsewhere in this class
// is set on exactly one widget here.
GtkWidget* ConfigWindow::Find(const char* name) const { return FindWidget(window_, name); }

GtkWindow* ConfigWindow::window() const { return GTK_WINDOW(window_); }

void ConfigWindow::Show() { gtk_widget_show(window_); }

void ConfigWindow::Hide() { gtk_widget_hide(window_); }

// Emits clicked on Close, so keys, the close box and scripts share the button's path: commit the
// seconds edit, then onClose.
void ConfigWindow::PressClose() { gtk_button_clicked(GTK_BUTTON(Find("btnClose"))); }

// Makes the spin button parse its typed text. A changed value emits value-changed, and the handler
// in BuildGeneral passes it to the model.
void ConfigWindow::CommitEdits() { gtk_spin_button_update(GTK_SPIN_BUTTON(Find("edSeconds"))); }

// The page index follows the model's page order, because BuildPages appends the pages in that
// order.
void ConfigWindow::ShowPage(int page) { gtk_notebook_set_current_page(GTK_NOTEBOOK(Find("PageControl")), page); }

void ConfigWindow::HighlightEffect(int32_t index) {
  if (index == panel_.lbEffects.itemIndex) {
    // The cursor stays where it is, so no cursor notice comes: a click on the same entry.
    if (onEffectClick) onEffectClick();
    return;
  }
  // A different index moves the cursor and emits cursor-changed. EffectCursorChanged then records
  // the index and calls onEffectClick. pressing_ is false here, so no replay flag is touched.
  GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(Find("lbEffects")), path, nullptr, FALSE);
  gtk_tree_path_free(path);
}

GtkWidget* ConfigWindow::BuildBanner() {
  GtkWidget* holder = Name(HBox(0), "BannerPlaceHolderPanel");
  GtkWidget* frame = Name(gtk_frame_new(nullptr), "PanelWebBanner");
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
  gtk_widget_set_halign(frame, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_top(frame, 5);
  GtkWidget* box = Name(gtk_event_box_new(), "imgBannerBox");
  GtkWidget* image = Name(gtk_image_new(), "imgBanner");
  // Fixes the image area at banner size even when there is no picture, so the layout does not
  // depend on the content.
  gtk_widget_set_size_request(image, kBannerSize.width, kBannerSize.height);
  if (content_.bannerPicture) {
    // The image takes its own reference to the pixbuf, so the local one is released at once.
    GdkPixbuf* pixbuf = PixbufFromBitmap(CentredCrop(*content_.bannerPicture, kBannerSize));
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
    g_object_unref(pixbuf);
  }
  gtk_container_add(GTK_CONTAINER(box), image);
  gtk_container_add(GTK_CONTAINER(frame), box);
  // As the centre widget, the frame stays centred across the full width of the holder.
  gtk_box_set_center_widget(GTK_BOX(holder), frame);
  // The hand cursor is shown only when clicking the banner actually opens something.
  if (!content_.strings->Bannerlink.empty()) g_signal_connect(box, "realize", G_CALLBACK(SetHandCursor), nullptr);
  // Releases over the banner are always consumed. A link opens only when Bannerlink is non-empty.
  g_signal_connect(box, "button-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer self) -> gboolean {
                     auto* w = static_cast<ConfigWindow*>(self);
                     if (!w->content_.strings->Bannerlink.empty()) w->shell_.Open(w->content_.strings->Bannerlink);
                     return TRUE;
                   }), this);
  return holder;
}

GtkWidget* ConfigWindow::BuildPages() {
  GtkWidget* pages = Name(gtk_notebook_new(), "PageControl");
  // In the model's page order.
  using Builder = GtkWidget* (ConfigWindow::*)();
  // One builder per page, in the model's page order. The loop calls entry `page` for page index
  // `page`.
  static constexpr std::array<Builder, ConfigPanel::kPageCount> kBuilders = {
      &ConfigWindow::BuildGeneral, &ConfigWindow::BuildPosition, &ConfigWindow::BuildEffects, &ConfigWindow::BuildSound,
      &ConfigWindow::BuildBehavior};
  for (int page = 0; page < ConfigPanel::kPageCount; ++page) {
    const char* name = ConfigPanel::PageName(page);
    // Each page widget takes the model's page name. Refresh finds pages by that name to show or
    // hide them, and the tab label shows that name's caption.
    GtkWidget* content = Name((this->*kBuilders[static_cast<size_t>(page)])(), name);
    gtk_container_set_border_width(GTK_CONTAINER(content), 8);
    gtk_notebook_append_page(GTK_NOTEBOOK(pages), content, gtk_label_new(CaptionOf(name).text));
  }
  return pages;
}

GtkWidget* ConfigWindow::Group(const char* name, GtkWidget* child, const char* captionOf) {
  // The caption comes from captionOf when given, while the frame keeps `name`. For example,
  // Group("GroupBox9", …, "lbEffects") shows the lbEffects caption.
  GtkWidget* frame = Name(gtk_frame_new(CaptionOf(captionOf ? captionOf : name).text), name);
  gtk_container_set_border_width(GTK_CONTAINER(child), 6);
  gtk_container_add(GTK_CONTAINER(frame), child);
  return frame;
}

GtkWidget* ConfigWindow::Label(const char* name, const char* captionOf) {
  // The caption is marked with '_', the mnemonic mark that gtk_label_new_with_mnemonic reads.
  const std::string caption = MarkedCaption(captionOf ? captionOf : name, '_');
  return Name(gtk_label_new_with_mnemonic(caption.c_str()), name);
}

GtkWidget* ConfigWindow::Check(const char* name) {
  GtkWidget* widget = Name(gtk_check_button_new_with_mnemonic(MarkedCaption(name, '_').c_str()), name);
  // The binding holds the model's check found under the same name. Refresh and OnCheckToggled
  // dereference it, so each name passed here must exist among the model's checks.
  checks_.push_back(std::make_unique<CheckBinding>(CheckBinding{this, panel_.FindCheck(name), widget}));
  g_signal_connect(widget, "toggled", G_CALLBACK(&ConfigWindow::OnCheckToggled), checks_.back().get());
  return widget;
}

GtkWidget* ConfigWindow::Radio(const char* name, GtkWidget* groupOf) {
  const std::string marked = MarkedCaption(name, '_');
  const char* caption = marked.c_str();
  // With groupOf null the button starts a new group. Otherwise it joins groupOf's group, so only
  // one button of the group is ever active.
  GtkWidget* widget = groupOf ? gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(groupOf), caption)
                              : gtk_radio_button_new_with_mnemonic(nullptr, caption);
  Name(widget, name);
  // As with checks, the model's radio button is found by the widget's name.
  radios_.push_back(std::make_unique<RadioBinding>(RadioBinding{this, panel_.FindRadio(name), widget}));
  g_signal_connect(widget, "toggled", G_CALLBACK(&ConfigWindow::OnRadioToggled), radios_.back().get());
  return widget;
}

void ConfigWindow::OnCheckToggled(GtkWidget* widget, void* data) {
  auto* b = static_cast<CheckBinding*>(data);
  // Toggles caused by Refresh are skipped. The model sees only the user's changes, and no change
  // notice re-enters Refresh from inside it.
  if (b->window->updating_) return;
  b->window->panel_.SetChecked(*b->box, gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)));
}

void ConfigWindow::OnRadioToggled(GtkWidget* widget, void* data) {
  auto* b = static_cast<RadioBinding*>(data);
  // A radio change emits toggled on both the button leaving and the one entering. Only the newly
  // active one reports, so each choice reaches Select once.
  if (b->window->updating_ || !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) return;
  b->window->panel_.Select(*b->button);
}

GtkWidget* ConfigWindow::BuildGeneral() {
  GtkWidget* page = VBox(8);

  GtkWidget* duration = HBox(6);
  // Whole seconds from 1 to 60. Numeric mode rejects non-digit input, and zero digits keep the
  // display integral.
  GtkWidget* seconds = Name(gtk_spin_button_new_with_range(1, 60, 1), "edSeconds");
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(seconds), TRUE);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(seconds), 0);
  g_signal_connect(seconds, "value-changed", G_CALLBACK(+[](GtkSpinButton* spin, gpointer self) {
                     auto* w = static_cast<ConfigWindow*>(self);
                     // Reads the value as an int and passes it on unless Refresh is the one
                     // setting it.
                     if (!w->updating_) w->panel_.edSeconds.SetValue(gtk_spin_button_get_value_as_int(spin));
                   }), this);
  // Label12 shows the edSeconds caption, and its mnemonic focuses the spin box.
  GtkWidget* label12 = Label("Label12", "edSeconds");
  gtk_label_set_mnemonic_widget(GTK_LABEL(label12), seconds);
  gtk_box_pack_start(GTK_BOX(duration), label12, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(duration), seconds, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(duration), Label("Label13"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), Group("GroupBox3", duration), FALSE, FALSE, 0);

  GtkWidget* order = VBox(2);
  GtkWidget* sequential = Radio("rbSequential", nullptr);
  gtk_box_pack_start(GTK_BOX(order), sequential, FALSE, FALSE, 0);
  // rbRandom and rbMixed join rbSequential's group, so the three exclude each other.
  gtk_box_pack_start(GTK_BOX(order), Radio("rbRandom", sequential), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(order), Radio("rbMixed", sequential), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), Group("gbOrder", order), FALSE, FALSE, 0);

  GtkWidget* startup = VBox(2);
  gtk_box_pack_start(GTK_BOX(startup), Check("cbDesktop"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), Group("GroupBox2", startup), FALSE, FALSE, 0);
  return page;
}

GtkWidget* ConfigWindow::BuildPosition() {
  GtkWidget* page = VBox(8);
  GtkWidget* size = VBox(2);
  GtkWidget* resize = Radio("rbSizeResize", nullptr);
  gtk_box_pack_start(GTK_BOX(size), resize, FALSE, FALSE, 0);
  // These three join rbSizeResize's group, making four mutually exclusive size choices.
  for (const char* name : {"rbSizeResizeBig", "rbSizeStretch", "rbSizeNone"}) {
    gtk_box_pack_start(GTK_BOX(size), Radio(name, resize), FALSE, FALSE, 0);
  }
  GtkWidget* note = Label("Label37");
  gtk_label_set_xalign(GTK_LABEL(note), 0);
  gtk_box_pack_start(GTK_BOX(size), note, FALSE, FALSE, 4);
  gtk_box_pack_start(GTK_BOX(page), Group("gbSize", size), FALSE, FALSE, 0);

  GtkWidget* position = VBox(2);
  GtkWidget* center = Radio("rbPosCenter", nullptr);
  gtk_box_pack_start(GTK_BOX(position), center, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(position), Radio("rbPosRandom", center), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), Group("gbPosition", position), FALSE, FALSE, 0);
  return page;
}

GtkWidget* ConfigWindow::BuildEffects() {
  GtkWidget* page = VBox(8);
  GtkWidget* selection = HBox(8);

  // One row per effect name in the model's order, all unticked. Refresh sets the real ticks.
  effects_ = gtk_list_store_new(kColumnCount, G_TYPE_BOOLEAN, G_TYPE_STRING);
  for (const std::string& name : panel_.effectNames) {
    GtkTreeIter iter;
    gtk_list_store_append(effects_, &iter);
    gtk_list_store_set(effects_, &iter, kColumnTicked, FALSE, kColumnName, name.c_str(), -1);
  }
  GtkWidget* list = Name(gtk_tree_view_new_with_model(GTK_TREE_MODEL(effects_)), "lbEffects");
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
  GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
  g_signal_connect(toggle, "toggled", G_CALLBACK(+[](GtkCellRendererToggle*, gchar* path, gpointer self) {
                     auto* w = static_cast<ConfigWindow*>(self);
                     // For this flat list the path string is the row index, so "3" gives 3. The
                     // range check guards the ticked array.
                     const int index = std::atoi(path);
                     if (index < 0 || index >= kEffectCount) return;
                     // The toggle renderer never changes the store itself. The model's tick is
                     // flipped and Refresh writes it back into the row.
                     w->panel_.lbEffects.ticked[index] = !w->panel_.lbEffects.ticked[index];
                     w->Refresh();
                   }), this);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list), -1, "", toggle, "active", kColumnTicked, nullptr);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list), -1, "", gtk_cell_renderer_text_new(), "text", kColumnName, nullptr);
  g_signal_connect(list, "cursor-changed", G_CALLBACK(+[](GtkTreeView*, gpointer self) {
                     static_cast<ConfigWindow*>(self)->EffectCursorChanged();
                   }), this);
  // A click on the entry that is already highlighted moves no cursor, yet plays its effect again.
  g_signal_connect(list, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer self) -> gboolean {
                     auto* w = static_cast<ConfigWindow*>(self);
                     // Runs before the tree view's own press handling, so the flags are reset
                     // before any cursor move the press causes.
                     w->pressing_ = true;
                     w->cursorMovedByPress_ = false;
                     return FALSE;
                   }), this);
  g_signal_connect(list, "button-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer self) -> gboolean {
                     auto* w = static_cast<ConfigWindow*>(self);
                     // A replay happens only for a press that did not move the cursor while an
                     // entry is highlighted. Pressing entry 2 when it is already current gives a
                     // replay. Pressing 5 from 2 does not, because EffectCursorChanged already
                     // called onEffectClick.
                     const bool replay = w->pressing_ && !w->cursorMovedByPress_ && w->panel_.lbEffects.itemIndex >= 0;
                     w->pressing_ = false;
                     if (replay && w->onEffectClick) w->onEffectClick();
                     return FALSE;
                   }), this);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  // Never a horizontal scrollbar; a vertical one appears only when the rows overflow.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
  gtk_widget_set_size_request(scroll, 200, 170);
  gtk_container_add(GTK_CONTAINER(scroll), list);
  gtk_box_pack_start(GTK_BOX(selection), scroll, TRUE, TRUE, 0);

  GtkWidget* side = VBox(6);
  GtkWidget* all = Name(gtk_button_new_with_label(CaptionOf("btnSelectAll").text), "btnSelectAll");
  // Swapped connection: the lambda receives the window as its only argument.
  g_signal_connect_swapped(all, "clicked", G_CALLBACK(+[](ConfigWindow* w) { w->panel_.btnSelectAllClick(); }), this);
  GtkWidget* none = Name(gtk_button_new_with_label(CaptionOf("btnSelectNone").text), "btnSelectNone");
  g_signal_connect_swapped(none, "clicked", G_CALLBACK(+[](ConfigWindow* w) { w->panel_.btnSelectNoneClick(); }), this);
  gtk_box_pack_start(GTK_BOX(side), all, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(side), none, FALSE, FALSE, 0);
  GtkWidget* panel3 = Name(gtk_frame_new(nullptr), "Panel3");
  gtk_frame_set_shadow_type(GTK_FRAME(panel3), GTK_SHADOW_IN);
  gtk_widget_set_valign(panel3, GTK_ALIGN_END);
  // The preview's widget goes into Panel3 under a new name. GtkScreen keeps its own reference to
  // it.
  gtk_container_add(GTK_CONTAINER(panel3), Name(preview_.widget(), "ImgPreviewTrans"));
  // Packed at the end and aligned to the end, the preview sits at the bottom of the side column
  // below the two buttons.
  gtk_box_pack_end(GTK_BOX(side), panel3, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(selection), side, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), Group("GroupBox9", selection, "lbEffects"), TRUE, TRUE, 0);

  GtkWidget* speed = HBox(6);
  // Speeds from 1 to 10, with a tick mark at each whole step and no value text.
  GtkWidget* scale = Name(gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 1, 10, 1), "tbEffectSpeed");
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  gtk_range_set_round_digits(GTK_RANGE(scale), 0);
  for (int i = 1; i <= 10; ++i) gtk_scale_add_mark(GTK_SCALE(scale), i, GTK_POS_BOTTOM, nullptr);
  g_signal_connect(scale, "value-changed", G_CALLBACK(+[](GtkRange* range, gpointer self) {
                     auto* w = static_cast<ConfigWindow*>(self);
                     // The range reports a double, which is rounded to the nearest whole position,
                     // so 6.6 becomes 7.
                     if (!w->updating_) w->panel_.tbEffectSpeed.SetPosition(static_cast<int32_t>(std::lround(gtk_range_get_value(range))));
                   }), this);
  gtk_box_pack_start(GTK_BOX(speed), Label("Label16"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(speed), scale, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(speed), Label("Label26"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), Group("GroupBox6", speed, "tbEffectSpeed"), FALSE, FALSE, 0);
  return page;
}

void ConfigWindow::EffectCursorChanged() {
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(Find("lbEffects")), &path, nullptr);
  // There is no path when the view has no cursor row, and then nothing changes.
  if (!path) return;
  // Only the first index is used because the list has a single level.
  const int index = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  panel_.lbEffects.itemIndex = index;
  // Marks the move as coming from a mouse press, so the release that follows does not play the
  // effect a second time.
  if (pressing_) cursorMovedByPress_ = true;
  if (onEffectClick) onEffectClick();
}

GtkWidget* ConfigWindow::BuildSound() {
  GtkWidget* page = VBox(8);
  GtkWidget* general = VBox(2);
  gtk_box_pack_start(GTK_BOX(general), Check("cbMute"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), Group("GroupBox10", general), FALSE, FALSE, 0);
  GtkWidget* playlist = VBox(2);
  // Each check is bound to the model's check of the same name.
  for (const char* name : {"cbLoop", "cbShuffle", "cbPlayOneRandom"}) gtk_box_pack_start(GTK_BOX(playlist), Check(name), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), Group("GroupBox1", playlist), FALSE, FALSE, 0);
  return page;
}

GtkWidget* ConfigWindow::BuildBehavior() {
  GtkWidget* page = VBox(8);
  GtkWidget* exits = VBox(2);
  // One check per way of ending the screen saver, each bound by name to the model.
  for (const char* name : {"cbExitMouseMove", "cbExitMouseButton", "cbExitKeyboard", "cbExitEscape"}) {
    gtk_box_pack_start(GTK_BOX(exits), Check(name), FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(page), Group("GroupBox12", exits), FALSE, FALSE, 0);
  return page;
}

GtkWidget* ConfigWindow::BuildButtons() {
  GtkWidget* buttons = VBox(6);
  gtk_widget_set_margin_top(buttons, 20);
  GtkWidget* about = Name(gtk_button_new_with_label(CaptionOf("btnAbout").text), "btnAbout");
  g_signal_connect_swapped(about, "clicked", G_CALLBACK(+[](ConfigWindow* w) {
                             // Opens the about window over this one, passing the strings and the
                             // shell it uses for links.
                             ShowAboutWindow(w->window(), *w->content_.strings, w->shell_);
                           }), this);
  GtkWidget* website = Name(gtk_button_new_with_label(CaptionOf("btnWebsite").text), "btnWebsite");
  g_signal_connect_swapped(website, "clicked", G_CALLBACK(+[](ConfigWindow* w) {
                             // The configured link is completed by CompleteWebsiteLink before the
                             // shell opens it.
                             w->shell_.Open(CompleteWebsiteLink(w->content_.strings->WebsiteLink));
                           }), this);
  GtkWidget* close = Name(gtk_button_new_with_label(CaptionOf("btnClose").text), "btnClose");
  gtk_widget_set_can_default(close, TRUE);
  // Enter, Escape and the close box come here too.
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](ConfigWindow* w) {
                             // Commits first so a typed but unparsed seconds value reaches the
                             // model before onClose acts on it.
                             w->CommitEdits();
                             if (w->onClose) w->onClose();
                           }), this);
  // All three buttons get the same 75×25 size request.
  for (GtkWidget* b : {about, website, close}) gtk_widget_set_size_request(b, 75, 25);
  gtk_box_pack_start(GTK_BOX(buttons), about, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), website, FALSE, FALSE, 0);
  // pack_end places Close at the bottom of the column, apart from the other two buttons.
  gtk_box_pack_end(GTK_BOX(buttons), close, FALSE, FALSE, 0);
  return buttons;
}

void ConfigWindow::Refresh() {
  updating_ = true;
  for (const auto& b : checks_) {
    const CheckBox& box = *b->box;
    // set_active emits toggled only when the state changes, and OnCheckToggled ignores it while
    // updating_ is set.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b->widget), box.checked);
    gtk_widget_set_visible(b->widget, box.visible);
  }
  for (const auto& b : radios_) {
    const RadioButton& button = *b->button;
    // Only the checked radio is activated, and GTK then deactivates the rest of its group, so
    // unchecked ones need no call.
    if (button.checked) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b->widget), TRUE);
    gtk_widget_set_sensitive(b->widget, button.enabled);
  }
  gtk_widget_set_sensitive(Find("gbPosition"), panel_.gbPosition.enabled);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(Find("edSeconds")), panel_.edSeconds.value);
  gtk_range_set_value(GTK_RANGE(Find("tbEffectSpeed")), panel_.tbEffectSpeed.position);
  GtkTreeIter iter;
  bool more = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(effects_), &iter);
  // Walks the store rows and the model's ticks together, stopping at whichever ends first. Only
  // rows that differ are rewritten.
  for (size_t i = 0; more && i < panel_.lbEffects.ticked.size(); ++i) {
    gboolean shown = FALSE;
    gtk_tree_model_get(GTK_TREE_MODEL(effects_), &iter, kColumnTicked, &shown, -1);
    if (static_cast<bool>(shown) != panel_.lbEffects.ticked[i]) {
      gtk_list_store_set(effects_, &iter, kColumnTicked, panel_.lbEffects.ticked[i] ? TRUE : FALSE, -1);
    }
    more = gtk_tree_model_iter_next(GTK_TREE_MODEL(effects_), &iter);
  }
  for (int page = 0; page < ConfigPanel::kPageCount; ++page) {
    // The model decides each page's visibility, and the notebook leaves out the tab of a hidden
    // page.
    gtk_widget_set_visible(Find(ConfigPanel::PageName(page)), panel_.Page(page).visible);
  }
  gtk_widget_set_visible(Find("btnWebsite"), panel_.btnWebsite.visible);
  updating_ = false;
}

}  // namespace gb
