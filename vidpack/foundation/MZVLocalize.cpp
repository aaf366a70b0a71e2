#include <vidpack/foundation/MZVLocalize.h>

namespace vidpack {
namespace {

// A row for each TZVMMessageId, a column for each TZVMLanguage.
constexpr std::array<const char*, ZVMLanguages.size()> kTexts[] = {
    {"English", "French", "German", "Russian", "Spanish", "Portuguese (Brazilian)",
     "Simplified Chinese", "Traditional Chinese"},
    {"English", "Français", "Deutsch", "Русский", "Español", "Português (Brasileiro)", "简体中文",
     "繁體中文"},
    {"Abort", "Interrompre", "Abbrechen", "Прервать", "Interrumpir", "Interromper", "中止", "中止"},
    {"Aborting...", "Interruption...", "Wird abgebrochen...", "Прерывание...", "Interrumpiendo...",
     "Interrompendo...", "正在中止...", "正在中止..."},
    {"Accessing camera at %s...", "Accès à la caméra %s...", "Zugriff auf Kamera unter %s...",
     "Обращение к камере %s...", "Accediendo a la cámara en %s...", "Acessando a câmera em %s...",
     "正在访问摄像机 %s...", "正在存取攝影機 %s..."},
    {"Sender sent:", "Envoyé par l'émetteur :", "Vom Sender gesendet:", "Отправитель передал:",
     "Enviado por el emisor:", "Enviado pelo emissor:", "发送端已发送：", "傳送端已傳送："},
    {"Receiver received:", "Reçu par le récepteur :", "Vom Empfänger empfangen:",
     "Получатель принял:", "Recibido por el receptor:", "Recebido pelo receptor:", "接收端已接收：",
     "接收端已接收："},
    {"Camera received from host:", "Reçu de l'hôte par la caméra :", "Kamera empfing vom Host:",
     "Камера приняла от узла:", "La cámara recibió del host:", "A câmera recebeu do host:",
     "摄像机已从主机接收：", "攝影機已從主機接收："},
    {"No Video", "Pas de vidéo", "Kein Video", "Нет видео", "Sin vídeo", "Sem vídeo", "无视频",
     "無視訊"},
    {"Web Camera", "Webcam", "Webcam", "Веб-камера", "Cámara web", "Webcam", "网络摄像头",
     "網路攝影機"},
    {"Desktop", "Bureau", "Desktop", "Рабочий стол", "Escritorio", "Área de trabalho", "桌面",
     "桌面"},
    {"total", "total", "gesamt", "всего", "total", "total", "总计", "總計"},
    {"OK", "OK", "OK", "ОК", "Aceptar", "OK", "确定", "確定"},
    {"Cancel", "Annuler", "Abbrechen", "Отмена", "Cancelar", "Cancelar", "取消", "取消"},
    {"Apply", "Appliquer", "Übernehmen", "Применить", "Aplicar", "Aplicar", "应用", "套用"},
    {"&Default", "Par &défaut", "&Standard", "По &умолчанию", "Pre&determinado", "Pa&drão",
     "默认值(&D)", "預設值(&D)"},
    {"%s Properties", "Propriétés de %s", "Eigenschaften von %s", "Свойства: %s",
     "Propiedades de %s", "Propriedades de %s", "%s 属性", "%s 內容"},
    {"Video Processing Amplifier", "Traitement vidéo", "Videoverarbeitung", "Обработка видео",
     "Procesamiento de vídeo", "Processamento de vídeo", "视频处理放大器", "視訊處理放大器"},
    {"Camera Control", "Commande de la caméra", "Kamerasteuerung", "Управление камерой",
     "Control de la cámara", "Controle da câmera", "摄像机控制", "攝影機控制"},
    {"Auto", "Auto", "Auto", "Авто", "Auto", "Auto", "自动", "自動"},
    {"&Pan:", "&Panoramique :", "Sch&wenken:", "&Поворот:", "&Panorámica:", "&Panorâmica:",
     "平移(&P)：", "平移(&P)："},
    {"&Tilt:", "&Inclinaison :", "&Neigen:", "&Наклон:", "&Inclinación:", "&Inclinação:",
     "倾斜(&T)：", "傾斜(&T)："},
    {"&Roll:", "&Rotation :", "&Drehen:", "&Крен:", "&Giro:", "&Rotação:", "旋转(&R)：",
     "旋轉(&R)："},
    {"&Zoom:", "&Zoom :", "&Zoom:", "&Масштаб:", "&Zoom:", "&Zoom:", "缩放(&Z)：", "縮放(&Z)："},
    {"&Exposure:", "&Exposition :", "&Belichtung:", "&Экспозиция:", "&Exposición:", "&Exposição:",
     "曝光(&E)：", "曝光(&E)："},
    {"&Aperture (iris):", "&Ouverture (iris) :", "Blende (&Iris):", "&Диафрагма:",
     "&Apertura (iris):", "&Abertura (íris):", "光圈(&A)：", "光圈(&A)："},
    {"&Focus:", "&Mise au point :", "&Fokus:", "&Фокус:", "En&foque:", "&Foco:", "焦点(&F)：",
     "焦點(&F)："},
    {"&Brightness:", "&Luminosité :", "&Helligkeit:", "&Яркость:", "&Brillo:", "&Brilho:",
     "亮度(&B)：", "亮度(&B)："},
    {"&Contrast:", "&Contraste :", "&Kontrast:", "&Контрастность:", "&Contraste:", "&Contraste:",
     "对比度(&C)：", "對比(&C)："},
    {"&Hue:", "&Teinte :", "&Farbton:", "&Оттенок:", "&Tono:", "&Matiz:", "色调(&H)：",
     "色調(&H)："},
    {"&Saturation:", "&Saturation :", "Sä&ttigung:", "&Насыщенность:", "&Saturación:",
     "&Saturação:", "饱和度(&S)：", "飽和度(&S)："},
    {"Shar&pness:", "&Netteté :", "S&chärfe:", "&Резкость:", "&Nitidez:", "&Nitidez:", "锐度(&P)：",
     "銳利度(&P)："},
    {"&Gamma:", "&Gamma :", "&Gamma:", "&Гамма:", "&Gamma:", "&Gama:", "伽马(&G)：", "伽瑪(&G)："},
    {"Color &enable", "&Activer la couleur", "Farbe &aktivieren", "&Цветное изображение",
     "&Activar color", "&Ativar cor", "启用颜色(&E)", "啟用色彩(&E)"},
    {"&White balance:", "&Balance des blancs :", "&Weißabgleich:", "&Баланс белого:",
     "Ba&lance de blancos:", "Ba&lanço de branco:", "白平衡(&W)：", "白平衡(&W)："},
    {"&Backlight compensation:", "Contre-&jour :", "Gegen&lichtausgleich:",
     "Компенсация &засветки:", "Co&mpensación de contraluz:", "Compensação de con&traluz:",
     "背光补偿(&B)：", "背光補償(&B)："},
    {"&Gain:", "Ga&in :", "&Verstärkung:", "У&силение:", "Gananc&ia:", "Gan&ho:", "增益(&G)：",
     "增益(&G)："},
    {"Login", "Connexion", "Anmeldung", "Вход", "Inicio de sesión", "Login", "登录", "登入"},
    {"&Username:", "&Utilisateur :", "&Benutzername:", "&Имя:", "&Usuario:", "&Usuário:",
     "用户名(&U)：", "使用者名稱(&U)："},
    {"&Password:", "&Mot de passe :", "&Kennwort:", "&Пароль:", "&Contraseña:", "&Senha:",
     "密码(&P)：", "密碼(&P)："},
};
static_assert(std::size(kTexts) == zvmm_ld_Password + 1);

}  // namespace

std::string ZVMGetMessage(TZVMLanguage language, TZVMMessageId id) {
  return language < ZVMLanguages.size() && id < std::size(kTexts) ? kTexts[id][language] : "";
}

TFontCharset ZVMGetCharset(TZVMLanguage language) { return ZVMLanguages.at(language).Charset; }

}  // namespace vidpack
