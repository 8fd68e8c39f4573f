// The table against the published list of entry points, the failure results
// its signatures imply, and the whole binding life of every entry.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "glext/extensions.h"
#include "platform/proc_address.h"

namespace {

using glext::ExtensionFamily;
using glext::kExtensionEntryPointCount;
using glext::kExtensionEntryPoints;

// One family's share of the published list, so a check can compare both the names and how many
// there should be.
struct FamilyListing {
  // Compared with the family each table entry reports, index by index.
  ExtensionFamily family;
  // The family's stated size, written apart from the names so that a name dropped from or added to
  // the list below fails the size check.
  size_t count;
  // Names in the order the table must hold them; the families follow each other in the order of
  // kListing.
  std::vector<const char*> names;
};

// The published list: each family with its stated size and its names in order.
const std::vector<FamilyListing> kListing = {
    {ExtensionFamily::kGl12Core,
     38,
     {"glBlendColor",
      "glBlendEquation",
      "glDrawRangeElements",
      "glColorTable",
      "glColorTableParameterfv",
      "glColorTableParameteriv",
      "glCopyColorTable",
      "glGetColorTable",
      "glGetColorTableParameterfv",
      "glGetColorTableParameteriv",
      "glColorSubTable",
      "glCopyColorSubTable",
      "glConvolutionFilter1D",
      "glConvolutionFilter2D",
      "glConvolutionParameterf",
      "glConvolutionParameterfv",
      "glConvolutionParameteri",
      "glConvolutionParameteriv",
      "glCopyConvolutionFilter1D",
      "glCopyConvolutionFilter2D",
      "glGetConvolutionFilter",
      "glGetConvolutionParameterfv",
      "glGetConvolutionParameteriv",
      "glGetSeparableFilter",
      "glSeparableFilter2D",
      "glGetHistogram",
      "glGetHistogramParameterfv",
      "glGetHistogramParameteriv",
      "glGetMinmax",
      "glGetMinmaxParameterfv",
      "glGetMinmaxParameteriv",
      "glHistogram",
      "glMinmax",
      "glResetHistogram",
      "glResetMinmax",
      "glTexImage3D",
      "glTexSubImage3D",
      "glCopyTexSubImage3D"}},
    {ExtensionFamily::kArb,
     63,
     {"glActiveTextureARB",
      "glClientActiveTextureARB",
      "glMultiTexCoord1dARB",
      "glMultiTexCoord1dvARB",
      "glMultiTexCoord1fARB",
      "glMultiTexCoord1fvARB",
      "glMultiTexCoord1iARB",
      "glMultiTexCoord1ivARB",
      "glMultiTexCoord1sARB",
      "glMultiTexCoord1svARB",
      "glMultiTexCoord2dARB",
      "glMultiTexCoord2dvARB",
      "glMultiTexCoord2fARB",
      "glMultiTexCoord2fvARB",
      "glMultiTexCoord2iARB",
      "glMultiTexCoord2ivARB",
      "glMultiTexCoord2sARB",
      "glMultiTexCoord2svARB",
      "glMultiTexCoord3dARB",
      "glMultiTexCoord3dvARB",
      "glMultiTexCoord3fARB",
      "glMultiTexCoord3fvARB",
      "glMultiTexCoord3iARB",
      "glMultiTexCoord3ivARB",
      "glMultiTexCoord3sARB",
      "glMultiTexCoord3svARB",
      "glMultiTexCoord4dARB",
      "glMultiTexCoord4dvARB",
      "glMultiTexCoord4fARB",
      "glMultiTexCoord4fvARB",
      "glMultiTexCoord4iARB",
      "glMultiTexCoord4ivARB",
      "glMultiTexCoord4sARB",
      "glMultiTexCoord4svARB",
      "glLoadTransposeMatrixfARB",
      "glLoadTransposeMatrixdARB",
      "glMultTransposeMatrixfARB",
      "glMultTransposeMatrixdARB",
      "glSampleCoverageARB",
      "glCompressedTexImage3DARB",
      "glCompressedTexImage2DARB",
      "glCompressedTexImage1DARB",
      "glCompressedTexSubImage3DARB",
      "glCompressedTexSubImage2DARB",
      "glCompressedTexSubImage1DARB",
      "glGetCompressedTexImageARB",
      "glWeightbvARB",
      "glWeightsvARB",
      "glWeightivARB",
      "glWeightfvARB",
      "glWeightdvARB",
      "glWeightubvARB",
      "glWeightusvARB",
      "glWeightuivARB",
      "glWeightPointerARB",
      "glVertexBlendARB",
      "glCurrentPaletteMatrixARB",
      "glMatrixIndexubvARB",
      "glMatrixIndexusvARB",
      "glMatrixIndexuivARB",
      "glMatrixIndexPointerARB",
      "glPointParameterfARB",
      "glPointParameterfvARB"}},
    {ExtensionFamily::kExt,
     125,
     {"glBlendColorEXT",
      "glPolygonOffsetEXT",
      "glTexImage3DEXT",
      "glTexSubImage3DEXT",
      "glTexSubImage1DEXT",
      "glTexSubImage2DEXT",
      "glCopyTexImage1DEXT",
      "glCopyTexImage2DEXT",
      "glCopyTexSubImage1DEXT",
      "glCopyTexSubImage2DEXT",
      "glCopyTexSubImage3DEXT",
      "glGetHistogramEXT",
      "glGetHistogramParameterfvEXT",
      "glGetHistogramParameterivEXT",
      "glGetMinmaxEXT",
      "glGetMinmaxParameterfvEXT",
      "glGetMinmaxParameterivEXT",
      "glHistogramEXT",
      "glMinmaxEXT",
      "glResetHistogramEXT",
      "glResetMinmaxEXT",
      "glConvolutionFilter1DEXT",
      "glConvolutionFilter2DEXT",
      "glConvolutionParameterfEXT",
      "glConvolutionParameterfvEXT",
      "glConvolutionParameteriEXT",
      "glConvolutionParameterivEXT",
      "glCopyConvolutionFilter1DEXT",
      "glCopyConvolutionFilter2DEXT",
      "glGetConvolutionFilterEXT",
      "glGetConvolutionParameterfvEXT",
      "glGetConvolutionParameterivEXT",
      "glGetSeparableFilterEXT",
      "glSeparableFilter2DEXT",
      "glAreTexturesResidentEXT",
      "glBindTextureEXT",
      "glDeleteTexturesEXT",
      "glGenTexturesEXT",
      "glIsTextureEXT",
      "glPrioritizeTexturesEXT",
      "glArrayElementEXT",
      "glColorPointerEXT",
      "glDrawArraysEXT",
      "glEdgeFlagPointerEXT",
      "glGetPointervEXT",
      "glIndexPointerEXT",
      "glNormalPointerEXT",
      "glTexCoordPointerEXT",
      "glVertexPointerEXT",
      "glBlendEquationEXT",
      "glPointParameterfEXT",
      "glPointParameterfvEXT",
      "glColorSubTableEXT",
      "glCopyColorSubTableEXT",
      "glColorTableEXT",
      "glGetColorTableEXT",
      "glGetColorTableParameterivEXT",
      "glGetColorTableParameterfvEXT",
      "glIndexMaterialEXT",
      "glIndexFuncEXT",
      "glLockArraysEXT",
      "glUnlockArraysEXT",
      "glCullParameterdvEXT",
      "glCullParameterfvEXT",
      "glDrawRangeElementsEXT",
      "glApplyTextureEXT",
      "glTextureLightEXT",
      "glTextureMaterialEXT",
      "glPixelTransformParameteriEXT",
      "glPixelTransformParameterfEXT",
      "glPixelTransformParameterivEXT",
      "glPixelTransformParameterfvEXT",
      "glSecondaryColor3bEXT",
      "glSecondaryColor3bvEXT",
      "glSecondaryColor3dEXT",
      "glSecondaryColor3dvEXT",
      "glSecondaryColor3fEXT",
      "glSecondaryColor3fvEXT",
      "glSecondaryColor3iEXT",
      "glSecondaryColor3ivEXT",
      "glSecondaryColor3sEXT",
      "glSecondaryColor3svEXT",
      "glSecondaryColor3ubEXT",
      "glSecondaryColor3ubvEXT",
      "glSecondaryColor3uiEXT",
      "glSecondaryColor3uivEXT",
      "glSecondaryColor3usEXT",
      "glSecondaryColor3usvEXT",
      "glSecondaryColorPointerEXT",
      "glTextureNormalEXT",
      "glMultiDrawArraysEXT",
      "glMultiDrawElementsEXT",
      "glFogCoordfEXT",
      "glFogCoordfvEXT",
      "glFogCoorddEXT",
      "glFogCoorddvEXT",
      "glFogCoordPointerEXT",
      "glTangent3bEXT",
      "glTangent3bvEXT",
      "glTangent3dEXT",
      "glTangent3dvEXT",
      "glTangent3fEXT",
      "glTangent3fvEXT",
      "glTangent3iEXT",
      "glTangent3ivEXT",
      "glTangent3sEXT",
      "glTangent3svEXT",
      "glBinormal3bEXT",
      "glBinormal3bvEXT",
      "glBinormal3dEXT",
      "glBinormal3dvEXT",
      "glBinormal3fEXT",
      "glBinormal3fvEXT",
      "glBinormal3iEXT",
      "glBinormal3ivEXT",
      "glBinormal3sEXT",
      "glBinormal3svEXT",
      "glTangentPointerEXT",
      "glBinormalPointerEXT",
      "glBlendFuncSeparateEXT",
      "glVertexWeightfEXT",
      "glVertexWeightfvEXT",
      "glVertexWeightPointerEXT",
      "glSampleMaskEXT",
      "glSamplePatternEXT"}},
    {ExtensionFamily::kSgi,
     7,
     {"glColorTableSGI", "glColorTableParameterfvSGI", "glColorTableParameterivSGI",
      "glCopyColorTableSGI", "glGetColorTableSGI", "glGetColorTableParameterfvSGI",
      "glGetColorTableParameterivSGI"}},
    {ExtensionFamily::kSgis,
     21,
     {"glGetTexFilterFuncSGIS",
      "glTexFilterFuncSGIS",
      "glPixelTexGenParameteriSGIS",
      "glPixelTexGenParameterivSGIS",
      "glPixelTexGenParameterfSGIS",
      "glPixelTexGenParameterfvSGIS",
      "glGetPixelTexGenParameterivSGIS",
      "glGetPixelTexGenParameterfvSGIS",
      "glTexImage4DSGIS",
      "glTexSubImage4DSGIS",
      "glDetailTexFuncSGIS",
      "glGetDetailTexFuncSGIS",
      "glSharpenTexFuncSGIS",
      "glGetSharpenTexFuncSGIS",
      "glSampleMaskSGIS",
      "glSamplePatternSGIS",
      "glPointParameterfSGIS",
      "glPointParameterfvSGIS",
      "glFogFuncSGIS",
      "glGetFogFuncSGIS",
      "glTextureColorMaskSGIS"}},
    {ExtensionFamily::kSgix,
     50,
     {"glPixelTexGenSGIX",
      "glSpriteParameterfSGIX",
      "glSpriteParameterfvSGIX",
      "glSpriteParameteriSGIX",
      "glSpriteParameterivSGIX",
      "glGetInstrumentsSGIX",
      "glInstrumentsBufferSGIX",
      "glPollInstrumentsSGIX",
      "glReadInstrumentsSGIX",
      "glStartInstrumentsSGIX",
      "glStopInstrumentsSGIX",
      "glFrameZoomSGIX",
      "glTagSampleBufferSGIX",
      "glDeformationMap3dSGIX",
      "glDeformationMap3fSGIX",
      "glDeformSGIX",
      "glLoadIdentityDeformationMapSGIX",
      "glReferencePlaneSGIX",
      "glFlushRasterSGIX",
      "glGetListParameterfvSGIX",
      "glGetListParameterivSGIX",
      "glListParameterfSGIX",
      "glListParameterfvSGIX",
      "glListParameteriSGIX",
      "glListParameterivSGIX",
      "glFragmentColorMaterialSGIX",
      "glFragmentLightfSGIX",
      "glFragmentLightfvSGIX",
      "glFragmentLightiSGIX",
      "glFragmentLightivSGIX",
      "glFragmentLightModelfSGIX",
      "glFragmentLightModelfvSGIX",
      "glFragmentLightModeliSGIX",
      "glFragmentLightModelivSGIX",
      "glFragmentMaterialfSGIX",
      "glFragmentMaterialfvSGIX",
      "glFragmentMaterialiSGIX",
      "glFragmentMaterialivSGIX",
      "glGetFragmentLightfvSGIX",
      "glGetFragmentLightivSGIX",
      "glGetFragmentMaterialfvSGIX",
      "glGetFragmentMaterialivSGIX",
      "glLightEnviSGIX",
      "glAsyncMarkerSGIX",
      "glFinishAsyncSGIX",
      "glPollAsyncSGIX",
      "glGenAsyncMarkersSGIX",
      "glDeleteAsyncMarkersSGIX",
      "glIsAsyncMarkerSGIX",
      "glIglooInterfaceSGIX"}},
    {ExtensionFamily::kNv,
     97,
     {"glFlushVertexArrayRangeNV",
      "glVertexArrayRangeNV",
      "glCombinerParameterfvNV",
      "glCombinerParameterfNV",
      "glCombinerParameterivNV",
      "glCombinerParameteriNV",
      "glCombinerInputNV",
      "glCombinerOutputNV",
      "glFinalCombinerInputNV",
      "glGetCombinerInputParameterfvNV",
      "glGetCombinerInputParameterivNV",
      "glGetCombinerOutputParameterfvNV",
      "glGetCombinerOutputParameterivNV",
      "glGetFinalCombinerInputParameterfvNV",
      "glGetFinalCombinerInputParameterivNV",
      "glGenFencesNV",
      "glDeleteFencesNV",
      "glSetFenceNV",
      "glTestFenceNV",
      "glFinishFenceNV",
      "glIsFenceNV",
      "glGetFenceivNV",
      "glMapControlPointsNV",
      "glMapParameterivNV",
      "glMapParameterfvNV",
      "glGetMapControlPointsNV",
      "glGetMapParameterivNV",
      "glGetMapParameterfvNV",
      "glGetMapAttribParameterivNV",
      "glGetMapAttribParameterfvNV",
      "glEvalMapsNV",
      "glCombinerStageParameterfvNV",
      "glGetCombinerStageParameterfvNV",
      "glBindProgramNV",
      "glDeleteProgramsNV",
      "glExecuteProgramNV",
      "glGenProgramsNV",
      "glAreProgramsResidentNV",
      "glRequestResidentProgramsNV",
      "glGetProgramParameterfvNV",
      "glGetProgramParameterdvNV",
      "glGetProgramivNV",
      "glGetProgramStringNV",
      "glGetTrackMatrixivNV",
      "glGetVertexAttribdvNV",
      "glGetVertexAttribfvNV",
      "glGetVertexAttribivNV",
      "glGetVertexAttribPointervNV",
      "glIsProgramNV",
      "glLoadProgramNV",
      "glProgramParameter4fNV",
      "glProgramParameter4dNV",
      "glProgramParameter4dvNV",
      "glProgramParameter4fvNV",
      "glProgramParameters4dvNV",
      "glProgramParameters4fvNV",
      "glTrackMatrixNV",
      "glVertexAttribPointerNV",
      "glVertexAttrib1sNV",
      "glVertexAttrib1fNV",
      "glVertexAttrib1dNV",
      "glVertexAttrib2sNV",
      "glVertexAttrib2fNV",
      "glVertexAttrib2dNV",
      "glVertexAttrib3sNV",
      "glVertexAttrib3fNV",
      "glVertexAttrib3dNV",
      "glVertexAttrib4sNV",
      "glVertexAttrib4fNV",
      "glVertexAttrib4dNV",
      "glVertexAttrib4ubNV",
      "glVertexAttrib1svNV",
      "glVertexAttrib1fvNV",
      "glVertexAttrib1dvNV",
      "glVertexAttrib2svNV",
      "glVertexAttrib2fvNV",
      "glVertexAttrib2dvNV",
      "glVertexAttrib3svNV",
      "glVertexAttrib3fvNV",
      "glVertexAttrib3dvNV",
      "glVertexAttrib4svNV",
      "glVertexAttrib4fvNV",
      "glVertexAttrib4dvNV",
      "glVertexAttrib4ubvNV",
      "glVertexAttribs1svNV",
      "glVertexAttribs1fvNV",
      "glVertexAttribs1dvNV",
      "glVertexAttribs2svNV",
      "glVertexAttribs2fvNV",
      "glVertexAttribs2dvNV",
      "glVertexAttribs3svNV",
      "glVertexAttribs3fvNV",
      "glVertexAttribs3dvNV",
      "glVertexAttribs4svNV",
      "glVertexAttribs4fvNV",
      "glVertexAttribs4dvNV",
      "glVertexAttribs4ubvNV"}},
    {ExtensionFamily::kSun,
     55,
     {"glGlobalAlphaFactorbSUN",
      "glGlobalAlphaFactorsSUN",
      "glGlobalAlphaFactoriSUN",
      "glGlobalAlphaFactorfSUN",
      "glGlobalAlphaFactordSUN",
      "glGlobalAlphaFactorubSUN",
      "glGlobalAlphaFactorusSUN",
      "glGlobalAlphaFactoruiSUN",
      "glReplacementCodeuiSUN",
      "glReplacementCodeusSUN",
      "glReplacementCodeubSUN",
      "glReplacementCodeuivSUN",
      "glReplacementCodeusvSUN",
      "glReplacementCodeubvSUN",
      "glReplacementCodePointerSUN",
      "glColor4ubVertex2fSUN",
      "glColor4ubVertex2fvSUN",
      "glColor4ubVertex3fSUN",
      "glColor4ubVertex3fvSUN",
      "glColor3fVertex3fSUN",
      "glColor3fVertex3fvSUN",
      "glNormal3fVertex3fSUN",
      "glNormal3fVertex3fvSUN",
      "glColor4fNormal3fVertex3fSUN",
      "glColor4fNormal3fVertex3fvSUN",
      "glTexCoord2fVertex3fSUN",
      "glTexCoord2fVertex3fvSUN",
      "glTexCoord4fVertex4fSUN",
      "glTexCoord4fVertex4fvSUN",
      "glTexCoord2fColor4ubVertex3fSUN",
      "glTexCoord2fColor4ubVertex3fvSUN",
      "glTexCoord2fColor3fVertex3fSUN",
      "glTexCoord2fColor3fVertex3fvSUN",
      "glTexCoord2fNormal3fVertex3fSUN",
      "glTexCoord2fNormal3fVertex3fvSUN",
      "glTexCoord2fColor4fNormal3fVertex3fSUN",
      "glTexCoord2fColor4fNormal3fVertex3fvSUN",
      "glTexCoord4fColor4fNormal3fVertex4fSUN",
      "glTexCoord4fColor4fNormal3fVertex4fvSUN",
      "glReplacementCodeuiVertex3fSUN",
      "glReplacementCodeuiVertex3fvSUN",
      "glReplacementCodeuiColor4ubVertex3fSUN",
      "glReplacementCodeuiColor4ubVertex3fvSUN",
      "glReplacementCodeuiColor3fVertex3fSUN",
      "glReplacementCodeuiColor3fVertex3fvSUN",
      "glReplacementCodeuiNormal3fVertex3fSUN",
      "glReplacementCodeuiNormal3fVertex3fvSUN",
      "glReplacementCodeuiColor4fNormal3fVertex3fSUN",
      "glReplacementCodeuiColor4fNormal3fVertex3fvSUN",
      "glReplacementCodeuiTexCoord2fVertex3fSUN",
      "glReplacementCodeuiTexCoord2fVertex3fvSUN",
      "glReplacementCodeuiTexCoord2fNormal3fVertex3fSUN",
      "glReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN",
      "glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN",
      "glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN"}},
    {ExtensionFamily::kSunx, 1, {"glFinishTextureSUNX"}},
    {ExtensionFamily::kMesa,
     25,
     {"glResizeBuffersMESA", "glWindowPos2dMESA", "glWindowPos2dvMESA", "glWindowPos2fMESA",
      "glWindowPos2fvMESA",  "glWindowPos2iMESA", "glWindowPos2ivMESA", "glWindowPos2sMESA",
      "glWindowPos2svMESA",  "glWindowPos3dMESA", "glWindowPos3dvMESA", "glWindowPos3fMESA",
      "glWindowPos3fvMESA",  "glWindowPos3iMESA", "glWindowPos3ivMESA", "glWindowPos3sMESA",
      "glWindowPos3svMESA",  "glWindowPos4dMESA", "glWindowPos4dvMESA", "glWindowPos4fMESA",
      "glWindowPos4fvMESA",  "glWindowPos4iMESA", "glWindowPos4ivMESA", "glWindowPos4sMESA",
      "glWindowPos4svMESA"}},
    {ExtensionFamily::kIbm,
     10,
     {"glMultiModeDrawArraysIBM", "glMultiModeDrawElementsIBM", "glColorPointerListIBM",
      "glSecondaryColorPointerListIBM", "glEdgeFlagPointerListIBM", "glFogCoordPointerListIBM",
      "glIndexPointerListIBM", "glNormalPointerListIBM", "glTexCoordPointerListIBM",
      "glVertexPointerListIBM"}},
    {ExtensionFamily::kHp,
     6,
     {"glImageTransformParameteriHP", "glImageTransformParameterfHP",
      "glImageTransformParameterivHP", "glImageTransformParameterfvHP",
      "glGetImageTransformParameterivHP", "glGetImageTransformParameterfvHP"}},
    {ExtensionFamily::kIntel,
     4,
     {"glVertexPointervINTEL", "glNormalPointervINTEL", "glColorPointervINTEL",
      "glTexCoordPointervINTEL"}},
    {ExtensionFamily::k3dfx, 1, {"glTbufferMask3DFX"}},
    {ExtensionFamily::kIngr, 1, {"glBlendFuncSeparateINGR"}},
    {ExtensionFamily::kPgi, 1, {"glHintPGI"}},
    {ExtensionFamily::kWin, 1, {"glAddSwapHintRectWIN"}},
    {ExtensionFamily::kWglArb,
     15,
     {"wglCreateBufferRegionARB", "wglDeleteBufferRegionARB", "wglSaveBufferRegionARB",
      "wglRestoreBufferRegionARB", "wglGetExtensionsStringARB", "wglGetPixelFormatAttribivARB",
      "wglGetPixelFormatAttribfvARB", "wglChoosePixelFormatARB", "wglMakeContextCurrentARB",
      "wglGetCurrentReadDCARB", "wglCreatePbufferARB", "wglGetPbufferDCARB",
      "wglReleasePbufferDCARB", "wglDestroyPbufferARB", "wglQueryPbufferARB"}},
    {ExtensionFamily::kWglExt,
     17,
     {"wglCreateDisplayColorTableEXT", "wglLoadDisplayColorTableEXT", "wglBindDisplayColorTableEXT",
      "wglDestroyDisplayColorTableEXT", "wglGetExtensionsStringEXT", "wglMakeContextCurrentEXT",
      "wglGetCurrentReadDCEXT", "wglCreatePbufferEXT", "wglGetPbufferDCEXT",
      "wglReleasePbufferDCEXT", "wglDestroyPbufferEXT", "wglQueryPbufferEXT",
      "wglGetPixelFormatAttribivEXT", "wglGetPixelFormatAttribfvEXT", "wglChoosePixelFormatEXT",
      "wglSwapIntervalEXT", "wglGetSwapIntervalEXT"}},
};

// Flattens kListing into one sequence and compares it position by position with
// kExtensionEntryPoints, so both the names and the family order are pinned down.
TEST(ExtensionTable, HoldsTheListedEntriesInFamilyAndOrder) {
  std::vector<std::pair<std::string, ExtensionFamily>> listed;
  for (const auto& family : kListing) {
    // The enum class has no stream operator, so the failure message prints the family as its
    // integer value.
    EXPECT_EQ(family.names.size(), family.count) << "family " << static_cast<int>(family.family);
    for (const char* name : family.names) {
      // Copies each name into a std::string, so the later comparison is by text rather than by
      // pointer.
      listed.emplace_back(name, family.family);
    }
  }
  // The stated sizes sum to 538 (38 + 63 + 125 + 7 + 21 + 50 + 97 + 55 + 1 + 25 + 10 + 6 + 4 + 1 +
  // 1 + 1 + 1 + 15 + 17). ASSERT rather than EXPECT, because the loop below indexes the table by
  // listed's size.
  ASSERT_EQ(listed.size(), 538u);
  // Checks that the table holds exactly as many entries as the list, so the index loop stays
  // inside kExtensionEntryPoints.
  ASSERT_EQ(kExtensionEntryPointCount, 538);
  for (size_t i = 0; i < listed.size(); ++i) {
    // EXPECT_STREQ compares the name text. A failure names the index, so a single insertion shows
    // up as every later index failing.
    EXPECT_STREQ(kExtensionEntryPoints[i].name, listed[i].first.c_str()) << "entry " << i;
    EXPECT_EQ(kExtensionEntryPoints[i].family, listed[i].second) << listed[i].first;
  }
}

// What a failed lookup returns follows from the signature alone.
struct Shape {
  // The entry's name, kept so the test can build name sets from the shapes.
  std::string name;
  // Number of parameters, taken from the size of the deduced parameter pack.
  size_t argumentCount;
  bool returnsBoolean;  // GLboolean; no entry returns a GLubyte, its twin type
  // True for a void result. Such an entry has no failure value to return.
  bool returnsNothing;
  bool takesDouble;  // a GLdouble passed by value
};

// Result and Args are deduced from the function pointer type of the second parameter. Only its
// type matters: callers pass a value-initialized, that is null, pointer of the entry's type.
template <typename Result, typename... Args>
Shape shapeOf(const char* name, Result(APIENTRYP)(Args...)) {
  // The fold over || is true when any parameter is exactly GLdouble by value. For zero parameters
  // the empty || fold yields false, so no-argument entries never count as taking a double.
  return {name, sizeof...(Args), std::is_same_v<Result, GLboolean>, std::is_void_v<Result>,
          (std::is_same_v<Args, GLdouble> || ...)};
}

// Builds one Shape per entry by expanding entry_points.def. Each GLEXT_ENTRY becomes a shapeOf
// call with a trailing comma inside the braced list, so the shapes keep the file's order.
std::vector<Shape> shapes() {
  // decltype(glext::name){} is a null value of the entry's pointer type, used only so shapeOf can
  // deduce the signature.
  return {
#define GLEXT_ENTRY(family, name, type) shapeOf(#name, decltype(glext::name){}),
#include "glext/entry_points.def"
#undef GLEXT_ENTRY
  };
}

// Sorts every signature into the kinds its failure result depends on: no arguments, a GLboolean
// result, a by-value GLdouble, or the rest. It then checks each kind's members or size.
TEST(ExtensionTable, SignaturesFallIntoTheListedResultKinds) {
  // std::set makes the comparisons below independent of the order in which entries appear.
  std::set<std::string> noArguments, booleans, doubles;
  // Entries with at least one argument that are neither boolean nor double-taking. Only their
  // number is checked.
  int withArguments = 0;
  for (const Shape& shape : shapes()) {
    if (shape.argumentCount == 0) {
      noArguments.insert(shape.name);
    }
    if (shape.returnsBoolean) {
      booleans.insert(shape.name);
    }
    // Every entry that takes a GLdouble must also return void. This test enforces that rule.
    if (shape.takesDouble) {
      doubles.insert(shape.name);
      EXPECT_TRUE(shape.returnsNothing) << shape.name;
    }
    // One condition sorts each entry into the remainder count. A zero-argument entry, a boolean
    // one or a double-taking one never lands here.
    if (shape.argumentCount > 0 && !shape.returnsBoolean && !shape.takesDouble) {
      ++withArguments;
    }
  }
  // The twelve entries that take no arguments at all.
  EXPECT_EQ(noArguments,
            (std::set<std::string>{
                "glGetInstrumentsSGIX", "glStartInstrumentsSGIX", "glTagSampleBufferSGIX",
                "glFlushRasterSGIX", "glUnlockArraysEXT", "glFinishTextureSUNX",
                "glFlushVertexArrayRangeNV", "glResizeBuffersMESA", "wglGetCurrentReadDCARB",
                "wglGetExtensionsStringEXT", "wglGetCurrentReadDCEXT", "wglGetSwapIntervalEXT"}));
  // The ten entries with a GLboolean result. None of them also takes no arguments or a double.
  EXPECT_EQ(booleans, (std::set<std::string>{
                          "glAreTexturesResidentEXT", "glIsTextureEXT", "glIsAsyncMarkerSGIX",
                          "glTestFenceNV", "glIsFenceNV", "glAreProgramsResidentNV",
                          "glIsProgramNV", "wglCreateDisplayColorTableEXT",
                          "wglLoadDisplayColorTableEXT", "wglBindDisplayColorTableEXT"}));
  // The eighteen entries that take a GLdouble by value.
  EXPECT_EQ(doubles, (std::set<std::string>{
                         "glMultiTexCoord1dARB", "glMultiTexCoord2dARB", "glMultiTexCoord3dARB",
                         "glMultiTexCoord4dARB", "glDeformationMap3dSGIX", "glSecondaryColor3dEXT",
                         "glFogCoorddEXT", "glTangent3dEXT", "glBinormal3dEXT",
                         "glGlobalAlphaFactordSUN", "glWindowPos2dMESA", "glWindowPos3dMESA",
                         "glWindowPos4dMESA", "glProgramParameter4dNV", "glVertexAttrib1dNV",
                         "glVertexAttrib2dNV", "glVertexAttrib3dNV", "glVertexAttrib4dNV"}));
  // The sets are disjoint, so 538 − 12 − 10 − 18 = 498 entries remain with arguments, a
  // non-boolean result and no double.
  EXPECT_EQ(withArguments, 498);
}

// A stand-in driver for every entry: it notes which entry it serves and
// answers with a non-zero value of the entry's result type.
const void* lastServed = nullptr;
// Only its address is used, as the non-null answer of pointer-returning fakes. Its value is never
// read.
const char kFakeObject = 0;

// The template parameter is a reference to the entry's own pointer variable. Each entry therefore
// gets its own instantiation, and the driver can report which entry it serves.
template <auto& pointer, typename Result, typename... Args>
Result APIENTRY fakeDriver(Args...) {
  // Records which entry was served, so checkLifecycle can tell that the call reached this entry's
  // fake and not another's.
  lastServed = &pointer;
  // Pointer results answer with the address of kFakeObject. const_cast lets it convert to a
  // non-const result type, and it is never null.
  if constexpr (std::is_pointer_v<Result>) {
    return reinterpret_cast<Result>(const_cast<char*>(&kFakeObject));
  } else if constexpr (!std::is_void_v<Result>) {
    // Every other non-void result answers 1. Because the answer is non-zero, callAnswersZero can
    // tell a bound call from an unbound one that returns zero.
    return Result(1);
  }
}

// Returns the address of this entry's fake driver as a void*, the type fakeLookup hands back as a
// found address.
template <auto& pointer, typename Result, typename... Args>
void* fakeDriverAddress(Result(APIENTRYP)(Args...)) {
  // Takes the address of the fakeDriver instantiation that matches the entry's exact signature and
  // pointer.
  auto function = &fakeDriver<pointer, Result, Args...>;
  void* address;
  // Copies the function pointer's bytes into a void*, rather than casting a function pointer to an
  // object pointer.
  std::memcpy(&address, &function, sizeof address);
  return address;
}

// kFindNothing makes every lookup fail, the way it would with no driver. kFindFakes makes every
// lookup succeed with the entry's fake.
enum class LookupMode { kFindNothing, kFindFakes };
// Shared state read by fakeLookup. checkLifecycle sets it before each phase.
LookupMode lookupMode = LookupMode::kFindNothing;
// Each name pointer handed to the lookup, in call order. checkLifecycle clears it at the start of
// each phase and counts it.
std::vector<const char*> lookups;
// Filled for every entry before procAddressLookup is swapped. fakeLookup reads it through at(),
// which throws for a name not filled in.
std::map<std::string, void*> fakeAddresses;

// Stands in for procAddressLookup. It logs the request and then either finds nothing or returns
// the entry's fake address.
void* fakeLookup(const char* name) {
  lookups.push_back(name);
  // When fakes are on, the name must be in fakeAddresses, or at() throws out of the test.
  return lookupMode == LookupMode::kFindFakes ? fakeAddresses.at(name) : nullptr;
}

// Calls the entry with zero arguments; true when the result is zero (or void).
template <typename Result, typename... Args>
bool callAnswersZero(Result(APIENTRYP entry)(Args...)) {
  // A void entry has no result to compare, so a call that returns at all counts as answering zero.
  if constexpr (std::is_void_v<Result>) {
    entry(Args{}...);
    return true;
  } else {
    // Calls with every argument value-initialized: zero numbers and null pointers. It compares the
    // answer with Result{}, which is zero, null or false.
    return entry(Args{}...) == Result{};
  }
}

// Takes the entry's pointer variable by reference so it can see whether calls rebind it. index
// must be the entry's position in kExtensionEntryPoints, which the caller keeps by walking
// entry_points.def in table order.
template <typename Result, typename... Args>
void checkLifecycle(Result(APIENTRYP& pointer)(Args...), const char* name, int index) {
  SCOPED_TRACE(name);
  const glext::ExtensionEntryPoint& entry = kExtensionEntryPoints[index];
  // The pointer's value before any lookup succeeds. Failed lookups must leave the entry pointing
  // at it.
  const auto stub = pointer;

  // Phase one: every lookup fails. Two calls must each answer zero and each try the lookup again.
  lookupMode = LookupMode::kFindNothing;
  lookups.clear();
  EXPECT_TRUE(callAnswersZero(pointer));
  EXPECT_TRUE(callAnswersZero(pointer));
  // Two lookups for two calls shows that a failure is never cached. ASSERT guards the two index
  // reads below.
  ASSERT_EQ(lookups.size(), 2u);
  // Pointer equality, not text. The first lookup must receive the very string stored in the table
  // entry.
  EXPECT_EQ(lookups[0], entry.name);  // the table's own text, not a copy
  EXPECT_STREQ(lookups[1], name);
  // A failed lookup must leave the pointer as it was, still on the unbound stub.
  EXPECT_EQ(pointer, stub);
  EXPECT_FALSE(entry.isBound());

  // Phase two: lookups now find the fake. The first call must bind and forward in the same call.
  lookupMode = LookupMode::kFindFakes;
  lookups.clear();
  lastServed = nullptr;
  const bool firstAnswersZero = callAnswersZero(pointer);
  // A bound non-void call answers non-zero through the fake. Only a void entry may still count as
  // answering zero.
  EXPECT_EQ(firstAnswersZero, std::is_void_v<Result>);
  // The first call must itself reach this entry's fake, not merely bind the pointer for later
  // calls.
  EXPECT_EQ(lastServed, &pointer);
  // One successful lookup, even though phase one had already failed twice.
  EXPECT_EQ(lookups.size(), 1u);
  EXPECT_TRUE(entry.isBound());

  // Phase three: another call must go straight to the fake, without a second lookup.
  lastServed = nullptr;
  callAnswersZero(pointer);
  EXPECT_EQ(lastServed, &pointer);
  // lookups was not cleared after phase two, so the count staying at 1 proves the binding is kept.
  EXPECT_EQ(lookups.size(), 1u) << "looked up again after binding";
}

// Runs every entry through the three-phase lifecycle in checkLifecycle, with the process lookup
// swapped for fakeLookup.
TEST(ExtensionTable, EveryEntryRetriesUntilFoundThenBindsForGood) {
// First pass over entry_points.def: registers every entry's fake address, so fakeLookup's at()
// finds each name once fakes are on.
#define GLEXT_ENTRY(family, name, type) \
  fakeAddresses[#name] = fakeDriverAddress<glext::name>(decltype(glext::name){});
#include "glext/entry_points.def"
#undef GLEXT_ENTRY
  // Saves the real lookup so it can be put back after all the entries are checked.
  const ProcAddressLookup saved = procAddressLookup;
  // From here on every entry's lookup goes through fakeLookup and its shared mode, log and map.
  procAddressLookup = fakeLookup;
  // Counts the entries as the second pass walks entry_points.def. The count doubles as each
  // entry's table index.
  int index = 0;
// A failed ASSERT inside checkLifecycle returns only from that call, so the remaining entries are
// still checked.
#define GLEXT_ENTRY(family, name, type) checkLifecycle(glext::name, #name, index++);
#include "glext/entry_points.def"
#undef GLEXT_ENTRY
  // Restores the saved lookup. No successful lookup goes to the real loader during this test,
  // because kFindNothing never returns an address.
  procAddressLookup = saved;
  // The .def file must list exactly as many entries as the table, or the indexes used above would
  // not line up.
  EXPECT_EQ(index, kExtensionEntryPointCount);
}

}  // namespace
