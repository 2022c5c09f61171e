/*
 * Renders the preview on the OpenGL thread. Each render paces itself to about sixty frames a
 * second, looks for the texture-share input by name and prepares the guide's pixels outside the
 * lock. Then, under the render-state lock, it receives a frame and draws the slices, textured with
 * the shared rectangle texture, with the guide over them, or a notice quad when no frame arrives,
 * and passes the result to the outputs. The message thread hands new geometry into
 * PreviewRenderState under the same lock and sets verticesChanged, and the next frame rescales and
 * uploads it. initialise builds the quads and programs before any render, and shutdown frees the
 * GL objects and marks everything for upload into the next context.
 */
#include "preview/OpenGLPreview.h"

#include "look/Icons.h"
#include "look/Palette.h"

#include <cmath>
#include <iostream>
#include <new>
#include <vector>

using namespace juce::gl;

namespace
{
// Both programs share this vertex shader: attribute 0 is the clip-space position, and attribute 1
// is the texture coordinate, passed through as UV.
const char* const vertexShaderSource =
    "#version 410 core\n\nlayout( location = 0 ) in vec2 vPosition;\nlayout( location = 1 ) in vec2 vUV;\n\n"
    "out vec2 UV;\n\nvoid main()\n{\n    gl_Position.xy = vPosition;\n\tgl_Position.z = 0.0;\n"
    "    gl_Position.w = 1.0;\n    \n    UV = vUV;\n}\n";

// The sampled colour, alpha included, is scaled by Opacity, which keeps it premultiplied for the
// GL_ONE, GL_ONE_MINUS_SRC_ALPHA blend set in render.
const char* const textureFragmentSource =
    "#version 410 core\n\nin vec2 UV;\nout vec4 color;\nuniform sampler2D tex;\nuniform float Opacity;\n\n"
    "void main(){\n\tcolor = texture( tex, UV );\n\tcolor *= Opacity;\n}\n";

// sampler2DRect takes coordinates in texels, not 0..1, which is why scaleSliceTextureCoordinates
// multiplies the slices' UVs by the frame size.
const char* const rectangleFragmentSource =
    "#version 410 core\n\nin vec2 UV;\nout vec4 color;\nuniform sampler2DRect tex;\n\n"
    "void main(){\n    color = texture( tex, UV );\n}\n";

const char* const noticeText =
    "No input found!\n\nPlease enable Texture Sharing in Resolume via\nOutput > Texture Sharing (Syphon)";

// About 16.67 ms, the target time between frame starts.
constexpr double frameIntervalMs = 1000.0 / 60.0;

// Returns 0 on failure, after printing the driver's log, cut to fit 512 bytes, to stdout.
GLuint compileShader (GLenum type, const char* source, const char* failureMessage)
{
    const auto shader = glCreateShader (type);
    glShaderSource (shader, 1, &source, nullptr);
    glCompileShader (shader);

    GLint success = 0;
    glGetShaderiv (shader, GL_COMPILE_STATUS, &success);
    if (success)
        return shader;

    char log[512] = {};
    glGetShaderInfoLog (shader, sizeof (log), nullptr, log);
    std::cout << failureMessage << log << std::endl;
    glDeleteShader (shader);
    return 0;
}

// Returns 0 when either shader fails to compile or the program fails to link, so callers must
// expect a program name of 0.
GLuint compileShaderProgram (const char* fragmentSource)
{
    const auto vertexShader = compileShader (GL_VERTEX_SHADER, vertexShaderSource,
                                             "ERROR::SHADER::VERTEX::COMPILATION_FAILED\n");
    if (vertexShader == 0)
        return 0;

    const auto fragmentShader = compileShader (GL_FRAGMENT_SHADER, fragmentSource,
                                               "ERROR::SHADER::FRAGMENT::COMPILATION_FAILED\n");
    if (fragmentShader == 0)
    {
        glDeleteShader (vertexShader);
        return 0;
    }

    const auto program = glCreateProgram();
    glAttachShader (program, vertexShader);
    glAttachShader (program, fragmentShader);
    glLinkProgram (program);
    // Deleting attached shaders only marks them; the linked program stays usable.
    glDeleteShader (vertexShader);
    glDeleteShader (fragmentShader);

    GLint success = 0;
    glGetProgramiv (program, GL_LINK_STATUS, &success);
    if (success)
        return program;

    char log[512] = {};
    glGetProgramInfoLog (program, sizeof (log), nullptr, log);
    std::cout << "ERROR::SHADER::LINK_FAILED\n" << log << std::endl;
    glDeleteProgram (program);
    return 0;
}

// Creates the buffer names on first use and reuses them afterwards, replacing their contents with
// the mesh's current arrays; it needs a current context and leaves both buffers bound.
void uploadBuffers (PreviewMesh& mesh)
{
    if (mesh.ibo == 0)
        glGenBuffers (1, &mesh.ibo);
    if (mesh.vbo == 0)
        glGenBuffers (1, &mesh.vbo);

    glBindBuffer (GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (mesh.vertices.size() * sizeof (float)),
                  mesh.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) (mesh.indices.size() * sizeof (juce::uint32)),
                  mesh.indices.data(), GL_STATIC_DRAW);
}

// The texture name is zeroed without being deleted: callers delete the textures they own first,
// and the slices' texture belongs to the shared frame.
void deleteBuffers (PreviewMesh& mesh)
{
    if (mesh.vbo != 0)
        glDeleteBuffers (1, &mesh.vbo);
    if (mesh.ibo != 0)
        glDeleteBuffers (1, &mesh.ibo);

    mesh.vbo = mesh.ibo = mesh.texture = 0;
}

// Four vertices of x, y, u, v each; the indices form triangles 0-1-2 and 2-3-0, which together
// cover the quad.
void setQuad (PreviewMesh& mesh, std::vector<float> vertices)
{
    mesh.vertices = std::move (vertices);
    mesh.indices = { 0, 1, 2, 2, 3, 0 };
    uploadBuffers (mesh);
}

/** Whether the texture can take the image's rows as they are: 8-bit RGB or ARGB. */
bool uploadsAsItIs (const juce::Image::BitmapData& data)
{
    // Only these two layouts map directly onto GL_RGB/GL_BGR and GL_BGRA bytes without conversion.
    return (data.pixelFormat == juce::Image::RGB && data.pixelStride == 3)
        || (data.pixelFormat == juce::Image::ARGB && data.pixelStride == 4);
}

/** Uploads an image that uploadsAsItIs into a 2D texture, rows in the given order, nearest
    filtering: a row at a time from its own pixels, so nothing is allocated here. False
    when the texture could not be made. */
bool uploadImage (GLuint texture, const juce::Image& image, bool bottomRowFirst)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    if (! uploadsAsItIs (data))
        return false;

    // The order of PixelRGB's bytes varies by platform, so GL_RGB is used when red comes first in
    // memory and GL_BGR otherwise; ARGB rows are read as GL_BGRA.
    const auto rgbOrder = juce::PixelRGB::indexR == 0 ? (GLenum) GL_RGB : (GLenum) GL_BGR;
    const auto format = data.pixelFormat == juce::Image::RGB ? rgbOrder : (GLenum) GL_BGRA;

    glBindTexture (GL_TEXTURE_2D, texture);
    // An alignment of 1 lets odd row lengths be read correctly; for example, an RGB row of 5
    // pixels is 15 bytes.
    glPixelStorei (GL_UNPACK_ALIGNMENT, 1);

    // Errors left from before are cleared, so that the one read next is this upload's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
    // This only allocates storage, since the data is null; if it fails, for example because the
    // size is over the limit, false is returned before any row is written.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, data.width, data.height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    if (glGetError() != GL_NO_ERROR)
        return false;

    // One row per call from the image's own line pointers, so padding between rows never needs a
    // packed copy; with bottomRowFirst and a height of 3, texture row 0 gets image row 2.
    for (int y = 0; y < data.height; ++y)
        glTexSubImage2D (GL_TEXTURE_2D, 0, 0, y, data.width, 1, format, GL_UNSIGNED_BYTE,
                         data.getLinePointer (bottomRowFirst ? data.height - 1 - y : y));

    // The default minifying filter uses mipmaps, which this texture never has, and would leave the
    // texture incomplete; nearest filtering avoids that.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

/** Each pixel of dest the average of the box of source pixels it covers, premultiplied. */
template <typename Pixel>
void averageInto (const juce::Image::BitmapData& source, const juce::Image::BitmapData& dest,
                  std::vector<juce::uint64>& sums)
{
    for (int dy = 0; dy < dest.height; ++dy)
    {
        // Box rows come from integer division, so the boxes tile without gaps or overlaps: a
        // source height of 10 into 4 gives rows 0-2, 2-5, 5-7 and 7-10; 64-bit products keep large
        // sizes from overflowing.
        const auto top = (int) ((juce::int64) dy * source.height / dest.height);
        const auto bottom = (int) ((juce::int64) (dy + 1) * source.height / dest.height);
        // sums holds A, R, G and B for each destination column and is reset for each destination
        // row.
        std::fill (sums.begin(), sums.end(), (juce::uint64) 0);

        for (int y = top; y < bottom; ++y)
        {
            const auto* line = source.getLinePointer (y);

            // x carries over from column to column, so each source pixel in the row is added to
            // exactly one column.
            for (int dx = 0, x = 0; dx < dest.width; ++dx)
            {
                const auto right = (int) ((juce::int64) (dx + 1) * source.width / dest.width);
                auto* sum = sums.data() + 4 * (size_t) dx;

                for (; x < right; ++x)
                {
                    const auto& pixel = *reinterpret_cast<const Pixel*> (line + (size_t) x * (size_t) source.pixelStride);
                    sum[0] += pixel.getAlpha();
                    sum[1] += pixel.getRed();
                    sum[2] += pixel.getGreen();
                    sum[3] += pixel.getBlue();
                }
            }
        }

        for (int dx = 0; dx < dest.width; ++dx)
        {
            const auto left = (juce::int64) dx * source.width / dest.width;
            const auto right = (juce::int64) (dx + 1) * source.width / dest.width;
            // Within fitForTexture the destination is never larger than the source, so each box
            // spans at least one pixel and count is never zero; the mean rounds, so a total of 5
            // over 2 pixels gives 3.
            const auto count = (juce::uint64) ((right - left) * (bottom - top));
            const auto* sum = sums.data() + 4 * (size_t) dx;
            auto mean = [count] (juce::uint64 total) { return (juce::uint8) ((total + count / 2) / count); };
            reinterpret_cast<juce::PixelARGB*> (dest.getPixelPointer (dx, dy))
                ->setARGB (mean (sum[0]), mean (sum[1]), mean (sum[2]), mean (sum[3]));
        }
    }
}

/** The image as a texture of at most maxSide a side takes it: itself when it fits and
    uploads as it is, else an ARGB copy scaled down to fit, keeping its aspect, each pixel
    the average of those it covers (a plan's thin lines stay). A null image when the copy
    can't be allocated; the sums may throw std::bad_alloc. */
juce::Image fitForTexture (const juce::Image& image, int maxSide)
{
    if (! image.isValid())
        return {};

    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const auto size = OpenGLPreview::clampOutputSize (source.width, source.height, maxSide);

    // Returns the same image, not a scaled copy, which is also what prepareGuide compares against
    // next time.
    if (size == juce::Point<int> (source.width, source.height) && uploadsAsItIs (source))
        return image;

    // A software image, so the BitmapData below points at CPU memory that can be written directly.
    juce::Image fitted (juce::Image::ARGB, size.x, size.y, false, juce::SoftwareImageType());
    const juce::Image::BitmapData dest (fitted, juce::Image::BitmapData::writeOnly);
    if (dest.data == nullptr)
        return {};

    // Four 64-bit sums per destination column; a width of 1000 gives 4000 entries.
    std::vector<juce::uint64> sums ((size_t) size.x * 4);

    // Any format other than ARGB or RGB is read as single-channel alpha.
    if (source.pixelFormat == juce::Image::ARGB)
        averageInto<juce::PixelARGB> (source, dest, sums);
    else if (source.pixelFormat == juce::Image::RGB)
        averageInto<juce::PixelRGB> (source, dest, sums);
    else
        averageInto<juce::PixelAlpha> (source, dest, sums);

    return fitted;
}
}

OpenGLPreview::OpenGLPreview()
    : renderState (std::make_unique<PreviewRenderState>()),
      closeButton (Icons::get ("times-circle").data, Icons::get ("times-circle").size)
{
    closeButton.normalColour = Palette::accent;
    closeButton.overColour = Palette::accentLight;
    closeButton.onColour = Palette::accentLight;
    closeButton.disabledColour = Palette::shade2;
    // onClose is checked at click time, so it may be set or cleared after construction.
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    // Clicks elsewhere fall through to the window, which is moved by dragging.
    setInterceptsMouseClicks (false, true);
    // The shaders declare version 410 core, so a 4.1 context is required.
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL4_1);
}

OpenGLPreview::~OpenGLPreview()
{
    // OpenGLAppComponent needs this call in the derived destructor, so that shutdown runs while
    // this object's members still exist.
    shutdownOpenGL();
}

void OpenGLPreview::paint (juce::Graphics& g)
{
    // At one pixel wide or less the window's background is painted; at larger sizes GL covers the
    // component.
    if (getWidth() <= 1)
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void OpenGLPreview::resized()
{
    // The button is a square of up to 30 px in the top-right corner, inset 5 px: a width of 200
    // gives bounds 175, 5, 20, 20, and sides under 10 px give it zero size.
    const auto s = std::min (getWidth(), 30);
    const auto t = std::min (getHeight(), 30);
    closeButton.setBounds (getWidth() - s + 5, 5, std::max (0, s - 10), std::max (0, t - 10));
}

juce::Point<int> OpenGLPreview::clampOutputSize (int width, int height, int maxSide)
{
    // Negative sizes become 0, and a 0 x 0 size is returned as it is.
    width = std::max (0, width);
    height = std::max (0, height);
    const auto largest = std::max (width, height);
    if (largest <= maxSide || largest == 0)
        return { width, height };

    // For example, 4000 x 1000 with a maxSide of 2000 gives a scale of 0.5 and a size of 2000 x
    // 500; a side that would truncate to 0, as with 10000 x 1, is kept at 1.
    const auto scale = (double) maxSide / largest;
    return { std::max (1, (int) (width * scale)), std::max (1, (int) (height * scale)) };
}

juce::Image OpenGLPreview::createNoticeImage (int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);

    // The font is a fifteenth of the smaller side, with a margin of two font heights: at 640 x 360
    // that is 24 and 48; drawFittedText allows up to 10 lines.
    const auto fontHeight = (float) std::min (width, height) / 15.0f;
    g.setFont (juce::Font (fontHeight, juce::Font::bold | juce::Font::italic));
    const auto margin = (int) (2.0f * fontHeight);
    g.drawFittedText (noticeText, image.getBounds().reduced (margin), juce::Justification::centred, 10);
    return image;
}

void OpenGLPreview::initialise()
{
    auto& state = *renderState;
    // Vertices are x, y, u, v. screenQuad puts v = 1 at the top; flippedQuad puts v = 1 at the
    // bottom, so an image uploaded top row first shows upright.
    setQuad (state.screenQuad,  { -1, 1, 0, 1,    1, 1, 1, 1,    1, -1, 1, 0,    -1, -1, 0, 0 });
    setQuad (state.flippedQuad, { -1, -1, 0, 1,   1, -1, 1, 1,   1, 1, 1, 0,     -1, 1, 0, 0 });
    // setQuad takes its vertices by value, so messageQuad gets its own copy of flippedQuad's
    // array.
    setQuad (state.messageQuad, state.flippedQuad.vertices);

    state.textureProgram = compileShaderProgram (textureFragmentSource);
    state.rectangleProgram = compileShaderProgram (rectangleFragmentSource);
    // Only textureProgram's uniforms are looked up; rectangleProgram's sampler keeps its default
    // of unit 0, which render binds.
    state.texLocation = glGetUniformLocation (state.textureProgram, "tex");
    state.opacityLocation = glGetUniformLocation (state.textureProgram, "Opacity");

    GLint maxTexture = 0, maxViewport[2] = {};
    glGetIntegerv (GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv (GL_MAX_VIEWPORT_DIMS, maxViewport);
    // The output must fit both a texture and the viewport, so the smallest of the three limits is
    // used, and never less than 1.
    state.maxOutputSize = std::max (1, std::min ({ (int) maxTexture, (int) maxViewport[0], (int) maxViewport[1] }));
    maxTextureSize = std::max (1, (int) maxTexture);

    // connectSyphonInput splits this name into the app "Arena" and the server "Composition".
    state.syphonInputName = "Arena - Composition";
    // Recording the time here makes lookForInput wait a full interval after this first attempt.
    lastInputLookupMs = juce::Time::getMillisecondCounterHiRes();
    connectSyphonInput (state.syphonInputName);
}

void OpenGLPreview::lookForInput()
{
    // Listing the share folder is slow next to a frame: without a server it is
    // done a few times a second, and never while the frame holds the render state.
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Once connected, no lookup is made; without a connection, a lookup is made at most every 250
    // ms.
    if (inputConnected || now < lastInputLookupMs + inputLookupIntervalMs)
        return;

    lastInputLookupMs = now;
    connectSyphonInput (renderState->syphonInputName);
}

void OpenGLPreview::connectSyphonInput (const juce::String& name)
{
    // For example, "Arena - Composition" gives the app "Arena" and the server "Composition".
    const auto app = name.upToFirstOccurrenceOf (" -", false, false);
    const auto server = name.fromFirstOccurrenceOf ("- ", false, false);

    // The loop does not stop at the first match: each later match replaces the client made before
    // it.
    for (auto& description : TextureShareDirectory::shared().servers())
    {
        if (description.appName != app || description.serverName != server)
            continue;

        // A later match replaces an earlier client, which is released.
        if (inputClient != nullptr)
            inputClient->stop();

        inputClient = TextureShareClient::create (description);
        // A failed create leaves inputConnected false, so lookForInput tries again later.
        inputConnected = inputClient != nullptr;
    }
}

void OpenGLPreview::disconnectInput()
{
    if (inputClient != nullptr)
        inputClient->stop();

    inputClient.reset();
    inputConnected = false;
    currentFrameImage.reset();
}

bool OpenGLPreview::receiveInput()
{
    auto& state = *renderState;
    if (! inputConnected)
        return false;

    // When the server has gone, the client is dropped, so lookForInput starts searching again.
    if (inputClient == nullptr || ! inputClient->isValid())
    {
        disconnectInput();
        return false;
    }

    // When no image comes back, render draws the notice for this frame instead of the slices.
    currentFrameImage = inputClient->newFrameImage();
    if (currentFrameImage == nullptr)
        return false;

    // The slices use the client's texture name directly; they don't own it, which is why shutdown
    // never deletes it.
    state.slices.texture = currentFrameImage->textureName();
    uploadSlicesIfNeeded (currentFrameImage->textureSize());

    // The guide's texture is uploaded only while frames arrive, because without input only the
    // notice is drawn.
    if (guideTextureStale)
        uploadGuideTexture();

    return true;
}

void OpenGLPreview::uploadSlicesIfNeeded (juce::Point<int> frameSize)
{
    auto& state = *renderState;
    const bool frameSizeChanged = state.sliceTextureScale != frameSize;
    // There is nothing to do without slices, or when neither the geometry nor the frame size has
    // changed.
    if (state.slices.vertices.empty() || ! (state.verticesChanged || frameSizeChanged))
        return;

    // Coordinates are rescaled before the upload, because the rectangle sampler needs texel
    // coordinates.
    scaleSliceTextureCoordinates (frameSize);
    uploadBuffers (state.slices);

    // The guide's buffers change only with new geometry, and are uploaded only when there is a
    // guide image.
    if (state.verticesChanged && state.guideImage.isValid())
        uploadBuffers (state.guide);

    state.verticesChanged = false;
}

void OpenGLPreview::scaleSliceTextureCoordinates (juce::Point<int> frameSize)
{
    auto& state = *renderState;
    auto& v = state.slices.vertices;
    const auto width = (float) frameSize.x;
    const auto height = (float) frameSize.y;
    const auto previous = state.sliceTextureScale;

    // i+2 and i+3 are a vertex's u and v. After a hand-over the scale is zero, so 0..1 coordinates
    // become texels with v flipped: at 1920 x 1080, (0.25, 0.25) becomes (480, 810). Otherwise the
    // coordinates are rescaled by the ratio, so going from 1920 to 1280 multiplies u by 2/3.
    for (size_t i = 0; i + 3 < v.size(); i += 4)
    {
        if (previous.x <= 0 || previous.y <= 0)
        {
            v[i + 2] *= width;
            v[i + 3] = (1.0f - v[i + 3]) * height;
        }
        else
        {
            v[i + 2] *= width / (float) previous.x;
            v[i + 3] *= height / (float) previous.y;
        }
    }

    state.sliceTextureScale = frameSize;
}

void OpenGLPreview::prepareGuide()
{
    juce::Image wanted;
    {
        const juce::ScopedLock sl (renderState->lock);
        wanted = renderState->guideImage;
    }

    // A context of another GPU may take less than the last one did.
    const bool tooLarge = std::max (guidePixels.getWidth(), guidePixels.getHeight()) > maxTextureSize;
    // JUCE images compare equal only when they share pixel data, so only a different guide image
    // triggers new pixels.
    if (wanted == guideSource && ! tooLarge)
        return;

    guideSource = wanted;
    guidePixels = {};
    guideTextureReady = false;
    guideTextureStale = true;

    // fitForTexture's sums may throw std::bad_alloc.
    try
    {
        guidePixels = fitForTexture (wanted, maxTextureSize);
    }
    catch (const std::bad_alloc&)
    {
        // Short of memory the preview goes on without its guide.
    }
}

void OpenGLPreview::uploadGuideTexture()
{
    auto& state = *renderState;
    // The flag is cleared first, so a failed upload is not retried on every frame.
    guideTextureStale = false;

    // Without a guide its texture's memory goes too.
    if (! guidePixels.isValid())
    {
        if (state.guide.texture != 0)
            glDeleteTextures (1, &state.guide.texture);
        state.guide.texture = 0;
        return;
    }

    if (state.guide.texture == 0)
        glGenTextures (1, &state.guide.texture);

    // v = 0 is the image's bottom edge, so the rows go up bottom first.
    guideTextureReady = uploadImage (state.guide.texture, guidePixels, true);
}

void OpenGLPreview::prepareNotice()
{
    auto& state = *renderState;
    // The notice texture is made once per context, and a new texture forces the current image to
    // be uploaded into it.
    if (state.messageQuad.texture == 0)
    {
        glGenTextures (1, &state.messageQuad.texture);
        state.messageImageChanged = true;
    }

    if (state.messageImageChanged && state.messageImage.isValid())
    {
        // Uploaded top row first; messageQuad's flipped coordinates show it upright.
        uploadImage (state.messageQuad.texture, state.messageImage, false);
        state.messageImageChanged = false;
    }
}

int OpenGLPreview::frameWaitMs (double nowMs, double lastFrameStartMs, bool lastFramePaced, bool holdsMessageLock)
{
    // A frame that paints a child runs with the message thread locked out: waiting here
    // would stall the whole program. Such a frame comes early; the next one waits again.
    if (holdsMessageLock || lastFramePaced || nowMs >= lastFrameStartMs + frameIntervalMs)
        return 0;

    // For example, with the last start at 100 and now at 110, the wait is ceil(116.67 - 110) = 7
    // ms.
    return (int) std::ceil (lastFrameStartMs + frameIntervalMs - nowMs);
}

void OpenGLPreview::paceFrames()
{
    // Nothing else limits the frame rate here; a sender that paced the last frame already did.
    const auto wait = frameWaitMs (juce::Time::getMillisecondCounterHiRes(), lastFrameStartMs, lastFramePaced,
                                   juce::MessageManager::existsAndIsLockedByCurrentThread());
    if (wait > 0)
        juce::Thread::sleep (wait);

    // The start time is taken after the sleep, so the next interval is measured from the actual
    // start.
    lastFrameStartMs = juce::Time::getMillisecondCounterHiRes();
}

void OpenGLPreview::render()
{
    paceFrames();
    lookForInput();
    prepareGuide();

    auto& state = *renderState;
    // The lock is held for the rest of the frame, so handOver on the message thread waits until
    // drawing ends.
    const juce::ScopedLock sl (state.lock);

    const bool haveFrame = receiveInput();
    if (! haveFrame)
        prepareNotice();

    // The handed-over output size is clamped to this context's texture and viewport limits.
    const auto outputSize = clampOutputSize (state.outputWidth, state.outputHeight, state.maxOutputSize);
    outputs.beforeDrawing (state, openGLContext, outputSize);

    glEnable (GL_BLEND);
    // The blend expects premultiplied colour, as the texture shader produces.
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glActiveTexture (GL_TEXTURE0);

    glUseProgram (state.textureProgram);
    glUniform1i (state.texLocation, 0);
    glUniform1f (state.opacityLocation, 1.0f);

    drawScene (haveFrame);

    // afterDrawing reports whether a sender paced this frame, which lets the next paceFrames skip
    // its own wait.
    lastFramePaced = outputs.afterDrawing (state, openGLContext, [this] (PreviewMesh& mesh) { drawMesh (mesh); });

    glBindTexture (GL_TEXTURE_2D, 0);
}

void OpenGLPreview::drawScene (bool haveFrame)
{
    auto& state = *renderState;
    if (! haveFrame)
    {
        glBindTexture (GL_TEXTURE_2D, state.messageQuad.texture);
        drawMesh (state.messageQuad);
        return;
    }

    // Buffers hold the last uploaded arrays; while a hand-over waits they may not match.
    if (state.verticesChanged)
        return;

    // The slices are drawn only once uploadSlicesIfNeeded has made their buffers.
    if (state.slices.vbo != 0 && state.slices.ibo != 0)
    {
        glUseProgram (state.rectangleProgram);
        glBindTexture (GL_TEXTURE_RECTANGLE, state.slices.texture);
        drawMesh (state.slices);
        glBindTexture (GL_TEXTURE_RECTANGLE, 0);
        glUseProgram (state.textureProgram);
    }

    // The guide is drawn only when its pixels were made from the guide now handed over; until
    // prepareGuide catches up, it is skipped.
    if (guideTextureReady && guideSource == state.guideImage && state.guide.vbo != 0 && state.guide.ibo != 0)
    {
        glUniform1f (state.opacityLocation, state.guideOpacity);
        glBindTexture (GL_TEXTURE_2D, state.guide.texture);
        drawMesh (state.guide);
    }
}

void OpenGLPreview::drawMesh (PreviewMesh& mesh)
{
    glBindBuffer (GL_ARRAY_BUFFER, mesh.vbo);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    // A stride of 16 bytes is four floats per vertex, with the position at offset 0 and the UV at
    // offset 8.
    glVertexAttribPointer (0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*> ((size_t) 8));
    glEnableVertexAttribArray (1);
    // The indices are 32-bit, matching the uint32 sizes used in uploadBuffers.
    glDrawElements (GL_TRIANGLES, (GLsizei) mesh.indices.size(), GL_UNSIGNED_INT, nullptr);
}

void OpenGLPreview::shutdown()
{
    auto& state = *renderState;
    const juce::ScopedLock sl (state.lock);

    for (auto* mesh : { &state.slices, &state.guide, &state.screenQuad, &state.flippedQuad, &state.messageQuad })
    {
        // Only the guide and notice textures belong to this class; the slices' texture is the
        // shared frame's, and the other quads never get one.
        if (mesh->texture != 0 && (mesh == &state.guide || mesh == &state.messageQuad))
            glDeleteTextures (1, &mesh->texture);
        deleteBuffers (*mesh);
    }

    glDeleteProgram (state.textureProgram);
    glDeleteProgram (state.rectangleProgram);
    state.textureProgram = state.rectangleProgram = 0;
    state.texLocation = 0;

    state.outputFrameBuffer.release();
    state.ndiFrameBuffer.release();

    currentFrameImage.reset();
    disconnectInput();
    outputs.teardown (state);

    // Everything goes up again into the next context.
    state.verticesChanged = state.verticesChanged || ! state.slices.vertices.empty();
    guideTextureReady = false;
    // Marked stale only when there are pixels, so the next context uploads the guide again from
    // the cached pixels.
    guideTextureStale = guidePixels.isValid();
}
